# The batch count of one block on a generated floor plan of 200,000 entities
# with 20,000 references of the block, beside the same count done by brute
# force: bench_count [entities] [runs].
add_executable(bench_count ${CMAKE_CURRENT_LIST_DIR}/CountBench.cpp)
brevanta_target(bench_count)
target_link_libraries(bench_count PRIVATE Ordaline)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_count PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
