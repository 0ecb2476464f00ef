# 带明细导出 of a 100,000-row summary beside a bare libxlsxwriter write of
# the same texts: bench_export [runs].
add_executable(bench_export ${CMAKE_CURRENT_LIST_DIR}/ExportBench.cpp)
brevanta_target(bench_export)
target_link_libraries(bench_export PRIVATE BrevantaCore)
if(NOT TARGET PkgConfig::XLSXWRITER)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
endif()
target_link_libraries(bench_export PRIVATE PkgConfig::XLSXWRITER)
