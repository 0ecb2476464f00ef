# 工程量查看 (37314) with 15,000 selected elements of 3,000 rows in a project
# of 100,000 rows, beside the bare formulas and values of the same copies:
# bench_viewer [runs] (opens the main window: run under Xvfb).
add_executable(bench_viewer ${CMAKE_CURRENT_LIST_DIR}/ViewerBench.cpp ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_viewer)
target_include_directories(bench_viewer PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_viewer PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_viewer PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
