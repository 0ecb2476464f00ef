# Shared build settings: compiler launcher, warnings, sanitizers, precompiled
# headers and the imported outside packages.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers need these sloppiness settings, or ccache never hits.
  # The checkout's own paths are hashed relative to the build folder, and the
  # working folder is left out of the hash of objects with debug data, so
  # another clone or work tree of the same sources takes every object from
  # the cache.
  set(_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

set(BREVANTA_WARNINGS -Wall -Wextra)

# brevanta_paths(<target> <PRIVATE|PUBLIC> [FROM <folder>] NAME=path ...)
# The paths a test or benchmark opens, each as a definition NAME that
# expands to buildpaths::FromExecutable("<path relative to the executable's
# folder>") (tests/support/BuildPaths.h, which the files naming one include).
# No absolute path of the checkout is compiled in, so a clean clone takes
# these objects from the compiler cache like every other. FROM: the folder
# of the executables (by default the target's own output folder).
function(brevanta_paths target scope)
  cmake_parse_arguments(P "" "FROM" "" ${ARGN})
  set(from "${P_FROM}")
  if(NOT from)
    get_target_property(from ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT from)
      set(from "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    endif()
  endif()
  foreach(definition IN LISTS P_UNPARSED_ARGUMENTS)
    string(FIND "${definition}" "=" at)
    string(SUBSTRING "${definition}" 0 ${at} name)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${definition}" ${at} -1 path)
    file(RELATIVE_PATH relative "${from}" "${path}")
    target_compile_definitions(${target} ${scope} "${name}=buildpaths::FromExecutable(\"${relative}\")")
  endforeach()
endfunction()

# mold links the sanitized test binaries, which all carry the whole program,
# several times faster than the default linker (with GCC and clang alike).
find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_link_options(-fuse-ld=mold)
endif()

# Unity builds: a sanitized build compiles each file's framework headers
# again, so batching the sources of a target into a few translation units
# saves most of the test build's time. Most of a batch's time is code
# generation, and every batch generates its own copy of each inline and
# template function it uses (the sanitizers instrument each copy): two
# batches of 8 compiled as one batch of 16 took a third less CPU time, so
# the batches are large. The program's library still makes several, enough
# for both cores.
option(BREVANTA_UNITY "Compile each target as a few batched translation units" ${BREVANTA_SANITIZE})
if(BREVANTA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 32)
endif()

# The test build links the program's libraries as shared libraries: each is
# linked once, instead of the whole sanitized program being copied into every
# one of the twenty-odd test binaries. Everything is compiled -fPIC then, so
# the precompiled headers fit every target (GCC refuses one made with other
# -fpic/-fpie settings); the build tree's RPATH finds the libraries.
option(BREVANTA_SHARED_LIBS "Build the program's libraries as shared libraries" ${BREVANTA_SANITIZE})
if(BREVANTA_SHARED_LIBS)
  set(BREVANTA_LIBRARY_TYPE SHARED)
  add_compile_options(-fPIC)
else()
  set(BREVANTA_LIBRARY_TYPE STATIC)
endif()

if(BREVANTA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)

# wxWidgets through wx-config; one interface target carries its flags.
find_program(WX_CONFIG wx-config REQUIRED)
execute_process(COMMAND ${WX_CONFIG} --cxxflags
                OUTPUT_VARIABLE _wx_cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${WX_CONFIG} --libs std,aui,propgrid,webview,html,xml
                OUTPUT_VARIABLE _wx_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(_wx_cxxflags UNIX_COMMAND "${_wx_cxxflags}")
separate_arguments(_wx_libs UNIX_COMMAND "${_wx_libs}")
set(_wx_incs "")
set(_wx_defs "")
set(_wx_opts "")
foreach(f IN LISTS _wx_cxxflags)
  if(f MATCHES "^-I(.*)")
    list(APPEND _wx_incs ${CMAKE_MATCH_1})
  elseif(f MATCHES "^-D(.*)")
    list(APPEND _wx_defs ${CMAKE_MATCH_1})
  else()
    list(APPEND _wx_opts ${f})
  endif()
endforeach()
add_library(wx INTERFACE)
# SYSTEM keeps the framework's own warnings out of ours.
target_include_directories(wx SYSTEM INTERFACE ${_wx_incs})
target_compile_definitions(wx INTERFACE ${_wx_defs})
target_compile_options(wx INTERFACE ${_wx_opts})
target_link_libraries(wx INTERFACE ${_wx_libs})

# brevanta_target(<target>): our own code's warnings and include root.
function(brevanta_target tgt)
  target_compile_options(${tgt} PRIVATE ${BREVANTA_WARNINGS})
  target_include_directories(${tgt} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/lib)
endfunction()

# BREVANTA_PCH=OFF compiles every file without the precompiled headers, as
# scripts/check-includes.sh does: nothing then includes a header for a file
# that forgot to.
option(BREVANTA_PCH "Use the precompiled framework headers" ON)
if(NOT BREVANTA_PCH)
  set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
endif()

# The framework headers every window file includes, compiled once for the
# whole build: every window target reuses this one precompiled header.
add_library(BrevantaWxPch OBJECT ${CMAKE_SOURCE_DIR}/cmake/wx_pch.cpp)
brevanta_target(BrevantaWxPch)
target_link_libraries(BrevantaWxPch PRIVATE wx)
target_precompile_headers(BrevantaWxPch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/wx_pch.h)

# brevanta_wx_pch(<target>): use the shared precompiled framework headers.
function(brevanta_wx_pch tgt)
  target_precompile_headers(${tgt} REUSE_FROM BrevantaWxPch)
endfunction()

# Test code is compiled without optimisation: in the sanitized build the test
# sources were two thirds of the compile time, and -O0 compiles them more than
# twice as fast while the program's own code keeps the build type's flags.
# GCC refuses a precompiled header made with other optimisation flags
# (__OPTIMIZE__ differs), so the tests have one of their own, which also
# holds GoogleTest's header.
set(BREVANTA_TEST_OPTIONS -O0)
