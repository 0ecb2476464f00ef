# The item-template editor's save of a library of 20,000 items and 60,000
# sizes and the reading back of the file, beside the same bytes written and
# read with the binary-text routines alone: bench_template_save [runs].
add_executable(bench_template_save ${CMAKE_CURRENT_LIST_DIR}/TemplateSaveBench.cpp)
brevanta_target(bench_template_save)
target_link_libraries(bench_template_save PRIVATE BrevantaCore)
