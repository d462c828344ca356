; Directive prefixes before the directive names they belong to.
((directive_name) @keyword
  (#any-of? @keyword ":" "@" "#"))
(directive_name) @attribute
(directive_argument) @attribute
(directive_modifier) @function.method
(directive_dynamic_argument_value) @variable
(directive_attribute
  (quoted_attribute_value (attribute_value) @property))
(directive_attribute (attribute_value) @property)

(tag_name) @tag
(erroneous_end_tag_name) @tag
(attribute_name) @attribute
(attribute_value) @string
(quoted_attribute_value) @string
(comment) @comment

["<" ">" "</" "/>" "[" "]"] @punctuation.bracket
"=" @operator
