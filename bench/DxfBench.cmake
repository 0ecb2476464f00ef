# Reading a generated DXF of 200,000 entities and writing its entity file,
# against the bare dxflib parse of the same file; then reading the entity
# file back. Measure in a Release build: bench_dxf [entities] [runs].
add_executable(bench_dxf ${CMAKE_CURRENT_LIST_DIR}/DxfBench.cpp)
brevanta_target(bench_dxf)
find_package(ZLIB REQUIRED)
target_link_libraries(bench_dxf PRIVATE ZLIB::ZLIB Ordaline)
# GCC 12 reports false overlaps in std::string's inlined copies of literals
# (GCC bug 105329) at -O3 in generator code like this.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_dxf PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
