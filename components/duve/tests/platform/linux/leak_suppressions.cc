// fontconfig leaks a few bytes while it parses its configuration files (in
// the library, not through anything the text system holds); the leak checker
// of the sanitizer builds is told to look past it.

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
