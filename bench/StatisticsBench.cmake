# The fill of 工程量统计表 (items by floor) beside the quantity summary's fill
# on one project of 100,000 rows: bench_statistics [runs] (opens the main
# window: run under Xvfb).
add_executable(bench_statistics ${CMAKE_CURRENT_LIST_DIR}/StatisticsBench.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_statistics)
target_include_directories(bench_statistics PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_statistics PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_statistics PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
