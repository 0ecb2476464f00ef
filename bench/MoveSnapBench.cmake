# Snapping while an element is dragged (mode 20) over the generated
# 200,000-entity plan with 20,000 elements, beside a scan without the
# indexes. Measure in a Release build: bench_movesnap [entities] [elements] [runs].
add_executable(bench_movesnap ${CMAKE_CURRENT_LIST_DIR}/MoveSnapBench.cpp)
brevanta_target(bench_movesnap)
target_link_libraries(bench_movesnap PRIVATE Ordaline)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_movesnap PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
