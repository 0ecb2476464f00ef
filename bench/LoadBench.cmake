# Loading a generated 100,000-row project with its checked backup, against
# bare SELECTs of the same rows.
add_executable(bench_load ${CMAKE_CURRENT_LIST_DIR}/LoadBench.cpp)
brevanta_target(bench_load)
target_link_libraries(bench_load PRIVATE BrevantaCore)
# GCC 12 reports false overlaps in std::string's inlined copies of literals
# (GCC bug 105329) at -O3 in generator code like this.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_load PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
