# The drawing control on a generated 200,000-entity floor plan: loading,
# painting, panning, zooming, picking and snapping, and the memory of the
# loaded drawing; then the plan added and its window reopened in the
# running program. Measure in a Release build, under Xvfb:
# bench_cad [entities] [runs].
pkg_check_modules(CAIRO_XLIB REQUIRED IMPORTED_TARGET cairo-xlib x11)
add_executable(bench_cad ${CMAKE_CURRENT_LIST_DIR}/CadBench.cpp ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_cad)
target_include_directories(bench_cad PRIVATE ${CMAKE_SOURCE_DIR}/tests)
find_package(ZLIB REQUIRED)
target_link_libraries(bench_cad PRIVATE ZLIB::ZLIB BrevantaCore PkgConfig::CAIRO_XLIB)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_cad PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
