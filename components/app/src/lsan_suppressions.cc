// Libraries that keep allocations for the life of the process; the
// sanitizer builds' leak checker looks past them: the GL driver, fontconfig and
// SDL (its GL loader and its D-Bus connection).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa\nleak:swrast_dri\nleak:libGLdispatch\nleak:libEGL.so\nleak:libLLVM\nleak:libgallium\n"
         "leak:libfontconfig.so\nleak:libSDL2\nleak:libGLX\nleak:libdbus-1\n";
}
