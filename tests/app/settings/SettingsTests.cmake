# The settings database: seed, upgrade, start-up loading, norm volumes.
brevanta_test(settings_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsDatabaseTest.cpp LIBS BrevantaCore)
target_compile_definitions(settings_tests PRIVATE SETTINGS_TEST_PROGRAM_DIR="${BREVANTA_PROGRAM_DIR}")
