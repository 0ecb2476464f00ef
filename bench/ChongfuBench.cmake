# The duplicate search of the drawing control on a generated services plan
# of measurement elements, beside the pairwise scan: bench_chongfu [elements] [runs].
add_executable(bench_chongfu ${CMAKE_CURRENT_LIST_DIR}/ChongfuBench.cpp)
brevanta_target(bench_chongfu)
target_link_libraries(bench_chongfu PRIVATE Ordaline)
