# Pasting 10,000 copied elements with their 2,000 rows into a drawing window
# of a project with 50,000 rows, beside the same inserts with statements
# prepared once: bench_paste [runs] (opens the main window: run under Xvfb).
add_executable(bench_paste ${CMAKE_CURRENT_LIST_DIR}/PasteBench.cpp ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_paste)
target_include_directories(bench_paste PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_paste PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_paste PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
