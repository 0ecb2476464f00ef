# 汇总过滤对话框 on a project of 100,000 rows: unticking a drawing relists
# every lower level, beside one pass over the rows with hash-set membership:
# bench_summary_filter [runs] (opens the main window: run under Xvfb).
add_executable(bench_summary_filter ${CMAKE_CURRENT_LIST_DIR}/SummaryFilterBench.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_summary_filter)
target_include_directories(bench_summary_filter PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_summary_filter PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_summary_filter PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
