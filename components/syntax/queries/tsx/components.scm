; Components: capitalised or dotted element names are types, not tags.
(jsx_opening_element
  name: (identifier) @type
  (#match? @type "^[A-Z]"))
(jsx_closing_element
  name: (identifier) @type
  (#match? @type "^[A-Z]"))
(jsx_self_closing_element
  name: (identifier) @type
  (#match? @type "^[A-Z]"))
(jsx_opening_element name: (member_expression) @type)
(jsx_closing_element name: (member_expression) @type)
(jsx_self_closing_element name: (member_expression) @type)
(jsx_attribute (property_identifier) @attribute)
(jsx_expression ["{" "}"] @punctuation.bracket)
