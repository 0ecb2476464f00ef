# The library browser opened and searched once on a norm library of 12
# volumes, 10,000 items and 40,000 sizes, beside one walk of the same
# records: bench_norm_library [runs] (opens windows: run under Xvfb).
add_executable(bench_norm_library ${CMAKE_CURRENT_LIST_DIR}/NormLibraryBench.cpp)
brevanta_target(bench_norm_library)
target_include_directories(bench_norm_library PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_norm_library PRIVATE BrevantaCore)
