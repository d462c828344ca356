(line_comment) @comment
(block_comment) @comment
(shebang) @comment

(string_literal) @string
(multiline_string_literal) @string
(character_literal) @string
(escape_sequence) @string.escape
(string_content) @string
(number_literal) @number
(float_literal) @number

(annotation) @attribute
(label) @attribute

(function_declaration name: (identifier) @function)
(call_expression (identifier) @function)
(call_expression (navigation_expression (identifier) @function.method .))
(class_declaration name: (identifier) @type)
(object_declaration name: (identifier) @type)
(type_alias (identifier) @type)
(user_type (identifier) @type)
(enum_entry (identifier) @constant)
(parameter (identifier) @variable.parameter)
(class_parameter (identifier) @variable.parameter)
(navigation_expression (identifier) @property .)
(this_expression) @variable.builtin
(super_expression) @variable.builtin

((identifier) @constant
  (#match? @constant "^[A-Z][A-Z0-9_]+$"))
((identifier) @type
  (#match? @type "^[A-Z]"))
(identifier) @variable

[
  "package" "import" "class" "interface" "object" "fun" "val" "var" "typealias"
  "constructor" "init" "companion" "by" "where" "get" "set"
  "if" "else" "when" "for" "while" "do" "try" "catch" "finally" "throw" "return"
  "in" "!in" "is" "!is" "as" "as?"
  "return@" "this@" "super@"
] @keyword

[
  (class_modifier) (member_modifier) (function_modifier) (property_modifier)
  (platform_modifier) (variance_modifier) (parameter_modifier) (visibility_modifier)
  (reification_modifier) (inheritance_modifier)
] @keyword

[
  "=" "+=" "-=" "*=" "/=" "%=" "==" "!=" "===" "!==" "<" ">" "<=" ">="
  "+" "-" "*" "/" "%" "++" "--" "!" "!!" "&&" "||" "?:" "?." ".." "..<" "->" "::"
] @operator

["(" ")" "[" "]" "{" "}"] @punctuation.bracket
["." "," ";" ":"] @punctuation.delimiter
