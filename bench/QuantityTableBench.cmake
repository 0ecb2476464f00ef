# 重新汇总 of the quantity summary for a project of 100,000 rows in review
# mode, beside the same evaluations, sums and grid writes without the window:
# bench_quantity_table [runs] (opens the main window: run under Xvfb).
add_executable(bench_quantity_table ${CMAKE_CURRENT_LIST_DIR}/QuantityTableBench.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_quantity_table)
target_include_directories(bench_quantity_table PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_quantity_table PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_quantity_table PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
