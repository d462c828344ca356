; Members: methods and properties of classes, interfaces and objects.
(method_definition name: (property_identifier) @function.method)
(method_signature name: (property_identifier) @function.method)
(abstract_method_signature name: (property_identifier) @function.method)
(call_expression
  function: (member_expression
    property: (property_identifier) @function.method))
(public_field_definition name: (property_identifier) @property)
(property_signature name: (property_identifier) @property)
(member_expression property: (property_identifier) @property)
(pair key: (property_identifier) @property)
(shorthand_property_identifier) @property
(enum_body (property_identifier) @constant)
(enum_assignment name: (property_identifier) @constant)
(accessibility_modifier) @keyword
(this_type) @variable.builtin
