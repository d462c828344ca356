(comment) @comment

(block (identifier) @type)
(attribute (identifier) @property)
(object_elem key: (expression (variable_expr (identifier) @property)))
(function_call (identifier) @function)
(get_attr (identifier) @property)
(variable_expr (identifier) @variable)

(string_lit) @string
(quoted_template) @string
(heredoc_template) @string
(template_literal) @string
(heredoc_identifier) @string.special
(heredoc_start) @string.special
(numeric_lit) @number
(bool_lit) @boolean
(null_lit) @constant

["for" "in" "if" "else" "endif" "endfor"] @keyword

["=" "==" "!=" "<" ">" "<=" ">=" "&&" "||" "!" "+" "-" "*" "/" "%" "?" ":" "=>"]
(ellipsis) @operator @operator
["(" ")" "[" "]" "{" "}"] @punctuation.bracket
["." ".*" "," "[*]"] @punctuation.delimiter
(template_interpolation_start) @punctuation.bracket
(template_interpolation_end) @punctuation.bracket
