# The category order of the quantity summary over 30,000 entries of a
# 100,000-row project in summary mode 5, beside one stable sort of the same
# entries by the same keys: bench_category_order [runs].
add_executable(bench_category_order ${CMAKE_CURRENT_LIST_DIR}/CategoryOrderBench.cpp)
brevanta_target(bench_category_order)
target_link_libraries(bench_category_order PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_category_order PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
