# The library browser opened and searched once, and its library file read,
# on a norm library of 12 volumes, 10,000 items and 40,000 sizes, each
# beside the same result made plainly: bench_norm_library [runs] (opens
# windows: run under Xvfb).
add_executable(bench_norm_library ${CMAKE_CURRENT_LIST_DIR}/NormLibraryBench.cpp)
brevanta_target(bench_norm_library)
target_include_directories(bench_norm_library PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_norm_library PRIVATE BrevantaCore)
