# 导入送审Excel汇总表 (37502) of a 160,000-row summary sheet by rooms, beside
# the bare inflating and parsing of its parts and the store of its rows:
# bench_reconcile_import [runs] (opens the main window: run under Xvfb).
pkg_check_modules(RECONCILE_BENCH REQUIRED IMPORTED_TARGET xlsxwriter minizip expat)
add_executable(bench_reconcile_import ${CMAKE_CURRENT_LIST_DIR}/ReconcileImportBench.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_reconcile_import)
target_include_directories(bench_reconcile_import PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_reconcile_import PRIVATE BrevantaCore PkgConfig::RECONCILE_BENCH)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_reconcile_import PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
