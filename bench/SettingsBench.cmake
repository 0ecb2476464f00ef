# The settings window opened from a drawing window (22 pages) to its first
# paint and closed with Esc, beside a bare dialog with a tree and 22 hidden
# panels of as many plain controls: bench_settings [runs]
# (opens the main window: run under Xvfb).
add_executable(bench_settings ${CMAKE_CURRENT_LIST_DIR}/SettingsBench.cpp ${CMAKE_SOURCE_DIR}/tests/support/ProgramFiles.cpp)
brevanta_target(bench_settings)
target_include_directories(bench_settings PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_settings PRIVATE BrevantaCore)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bench_settings PRIVATE -Wno-restrict -Wno-stringop-overflow)
endif()
