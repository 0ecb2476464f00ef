# The layer window of a drawing window on a generated base drawing of
# 200,000 entities on 300 layers: 37520, 全选 and 刷新, each beside a bare
# count per layer (全选's also marking and listing the picks): bench_layers [entities] [runs] (opens the main window: run
# under Xvfb).
add_executable(bench_layers ${CMAKE_CURRENT_LIST_DIR}/LayersBench.cpp ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_layers)
target_include_directories(bench_layers PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_layers PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_layers PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
