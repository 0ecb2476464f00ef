# 自动套清单定额 (37449) on 20,000 summary rows of 300,000 rows, 300 rules in
# 3 categories, a norm library of 50,000 sizes, each row's codes new, beside
# the same code pairs written by a prepared UPDATE per row and by a
# temporary table with one UPDATE … FROM per table; then once more with the
# same rules, nothing to write: bench_auto_assign [runs] (opens the main
# window: run under Xvfb).
add_executable(bench_auto_assign ${CMAKE_CURRENT_LIST_DIR}/AutoAssignBench.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_auto_assign)
target_include_directories(bench_auto_assign PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_auto_assign PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_auto_assign PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
