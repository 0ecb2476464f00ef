# Reading a DWG into its entity file through the converter, beside the DXF
# of the same drawing; the converter's time and peak memory. Measure in a
# Release build: bench_dwg [runs] [file.dwg].
add_executable(bench_dwg ${CMAKE_CURRENT_LIST_DIR}/DwgBench.cpp)
brevanta_target(bench_dwg)
target_link_libraries(bench_dwg PRIVATE Ordaline)
target_include_directories(bench_dwg PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(bench_dwg BrevantaProgramFiles)
brevanta_paths(bench_dwg PRIVATE BENCH_DWG_SAMPLE=${CMAKE_SOURCE_DIR}/tests/data/dwg/example_2000.dwg)
