# Deleting 10,000 selected elements of 2,000 rows in a drawing window of a
# project with 50,000 rows and 300,000 elements, beside the same writes with
# statements prepared once: bench_delete [runs] (opens the main window: run
# under Xvfb).
add_executable(bench_delete ${CMAKE_CURRENT_LIST_DIR}/DeleteBench.cpp ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_delete)
target_include_directories(bench_delete PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_delete PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_delete PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
