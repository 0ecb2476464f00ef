# bench_grid: filling and scrolling a 100,000-row grid (opens a window: run
# under Xvfb). Included from bench/CMakeLists.txt.
add_executable(bench_grid ${CMAKE_CURRENT_LIST_DIR}/GridBench.cpp)
brevanta_target(bench_grid)
brevanta_wx_pch(bench_grid)
target_link_libraries(bench_grid PRIVATE BrevantaPlatform)
add_dependencies(bench_grid BrevantaProgramFiles)
