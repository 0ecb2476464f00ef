# 修改 of the batch-modify dialog over 20,000 matching rows of a drawing of
# 50,000 rows, beside the same row updates with statements prepared once:
# bench_batch_modify [runs] (opens the main window: run under Xvfb).
add_executable(bench_batch_modify ${CMAKE_CURRENT_LIST_DIR}/BatchModifyBench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_batch_modify)
target_include_directories(bench_batch_modify PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_batch_modify PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_batch_modify PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
