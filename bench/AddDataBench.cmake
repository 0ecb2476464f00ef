# 添加工程量 (33023) with 1,000 measured elements and two ticked related
# items in a drawing window of a project with 50,000 rows and 300,000
# elements, beside the same inserts with statements prepared once:
# bench_adddata [runs] (opens the main window: run under Xvfb).
add_executable(bench_adddata ${CMAKE_CURRENT_LIST_DIR}/AddDataBench.cpp ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_adddata)
target_include_directories(bench_adddata PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_adddata PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_adddata PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
