# Compiler, linker and cache choices shared by every target.

find_program(QZ_CCACHE ccache)
if(QZ_CCACHE)
  # The base folder makes paths relative in the cache key, so several
  # checkouts of the project share one cache.
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_SLOPPINESS=pch_defines,time_macros ${QZ_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

find_program(QZ_MOLD mold)
if(QZ_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# No path-dependent flags here: ccache (with its base folder) then turns the
# sources' absolute paths into relative ones, and every checkout of the
# project shares one cache. Log targets are found from "components/" in
# whatever path the compiler records.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

if(QZ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
