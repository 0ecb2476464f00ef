# The manager window's tree with 1,000 registered projects in 50 directories
# (opens the main window: run under Xvfb).
add_executable(bench_manager ${CMAKE_CURRENT_LIST_DIR}/ManagerBench.cpp ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_manager)
target_include_directories(bench_manager PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_manager PRIVATE BrevantaCore)
