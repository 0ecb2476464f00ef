# Undoing and redoing the delete of 10,000 selected elements of 2,000 rows in
# a drawing window of a project with 50,000 rows and 300,000 elements, beside
# the same writes with statements prepared once: bench_undo [runs] (opens
# the main window: run under Xvfb).
add_executable(bench_undo ${CMAKE_CURRENT_LIST_DIR}/UndoBench.cpp ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_undo)
target_include_directories(bench_undo PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_undo PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_undo PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
