# The "(送审)名称" drop-down with 20,000 unmatched submitted rows under 2,000
# names, beside the bare insertion of the same items into a wxTreeCtrl:
# bench_match_tree [runs] (opens the main window: run under Xvfb).
add_executable(bench_match_tree ${CMAKE_CURRENT_LIST_DIR}/MatchTreeBench.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_match_tree)
target_include_directories(bench_match_tree PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_match_tree PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_match_tree PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
