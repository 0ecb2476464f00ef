# The main frame, with the program's own application object (the frame keeps
# the look in it).
brevanta_test(frame_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MainFrameTest.cpp
  LIBS BrevantaCore)
# The update check against a local HTTPS server, handing over to the real
# updater, which starts the real main program before installing.
if(NOT TARGET PkgConfig::MINIZIP)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
endif()
target_sources(frame_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/UpdateCheckTest.cpp)
target_link_libraries(frame_tests PRIVATE PkgConfig::MINIZIP)
add_dependencies(frame_tests Brevanta Novaltic update_sign)
brevanta_paths(frame_tests PRIVATE BREVANTA_UPDATE_SERVER_SCRIPT=${CMAKE_SOURCE_DIR}/tests/support/update_server.py
  BREVANTA_UPDATE_SIGN_TOOL=${CMAKE_BINARY_DIR}/tools/update_sign
  BREVANTA_NOVALTIC_PROGRAM=${BREVANTA_PROGRAM_DIR}/Novaltic
  BREVANTA_MAIN_PROGRAM=${BREVANTA_PROGRAM_DIR}/Brevanta)
