// Libraries that keep allocations for the life of the process; they are not
// ours to free, so the sanitizer builds' leak checker looks past them:
// - the GL driver (compiled shaders, the loader's dispatch tables);
// - fontconfig, which leaks a few bytes while it parses its configuration;
// - SDL, whose GL loader state is kept while the GL library stays loaded.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa\nleak:swrast_dri\nleak:libGLdispatch\nleak:libEGL.so\nleak:libLLVM\nleak:libgallium\n"
         "leak:libfontconfig.so\nleak:libSDL2\n";
}
