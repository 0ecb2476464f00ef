# The updater's manifest, download, check and unpacking of a signed release
# from a local HTTPS server, beside the same archive fetched, digested and
# unpacked through the bare libraries: bench_update [megabytes].
if(NOT TARGET PkgConfig::MINIZIP)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
endif()
add_executable(bench_update ${CMAKE_CURRENT_LIST_DIR}/UpdateBench.cpp)
brevanta_target(bench_update)
target_include_directories(bench_update PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_update PRIVATE NovalticCore BrevantaPlatform PkgConfig::MINIZIP)
add_dependencies(bench_update update_sign)
brevanta_paths(bench_update PRIVATE BREVANTA_UPDATE_SERVER_SCRIPT=${CMAKE_SOURCE_DIR}/tests/support/update_server.py
  BREVANTA_UPDATE_SIGN_TOOL=${CMAKE_BINARY_DIR}/tools/update_sign)
