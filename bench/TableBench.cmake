# 刷新 of the data table of a drawing with 50,000 rows in review mode,
# beside the same evaluations without a grid: bench_table [runs]
# (opens the main window: run under Xvfb).
add_executable(bench_table ${CMAKE_CURRENT_LIST_DIR}/TableBench.cpp ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_table)
target_include_directories(bench_table PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_table PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_table PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
