// The GL driver keeps allocations for the life of the process (compiled
// shaders, the dispatch tables of the loader); they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa\nleak:swrast_dri\nleak:libGLdispatch\nleak:libEGL.so\nleak:libLLVM\nleak:libgallium\n";
}
