# The settings database: its schema, the seeds the build writes into the
# program folder, and the start-up loader in BrevantaCore.
set(_settings_dir ${CMAKE_CURRENT_LIST_DIR})
set(_settings_sql ${_settings_dir}/schema/settings.sql)
set(_norm_sql ${_settings_dir}/schema/norm.sql)
set(_zidong_sql ${_settings_dir}/schema/zidong.sql)

# The schema scripts are embedded, so that the seeds, the tests' older
# versions and the program's fallback can never disagree. CMake re-runs when
# a script changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_settings_sql} ${_norm_sql} ${_zidong_sql})
file(READ ${_settings_sql} BREVANTA_SETTINGS_SQL)
file(READ ${_norm_sql} BREVANTA_NORM_SQL)
file(READ ${_zidong_sql} BREVANTA_ZIDONG_SQL)
foreach(_sql IN ITEMS BREVANTA_SETTINGS_SQL BREVANTA_NORM_SQL BREVANTA_ZIDONG_SQL)
  if(${_sql} MATCHES "\\)brevanta_sql\"")
    message(FATAL_ERROR "a settings schema script holds the raw-string delimiter")
  endif()
endforeach()
configure_file(${_settings_dir}/SettingsSchemaSql.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/settings/SettingsSchemaSql.cpp @ONLY)

# Schema and seed writing without the framework: the seed tool builds on it.
add_library(BrevantaSettingsSchema ${BREVANTA_LIBRARY_TYPE}
  ${_settings_dir}/SettingsSchema.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/settings/SettingsSchemaSql.cpp
)
brevanta_target(BrevantaSettingsSchema)
target_link_libraries(BrevantaSettingsSchema PUBLIC BrevantaPlatformCore)

add_executable(BrevantaMakeSeed ${_settings_dir}/tools/MakeSeed.cpp)
brevanta_target(BrevantaMakeSeed)
target_link_libraries(BrevantaMakeSeed PRIVATE BrevantaSettingsSchema)
set_target_properties(BrevantaMakeSeed PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(_settings_seed ${BREVANTA_PROGRAM_DIR}/Set.vt)
set(_norm_seed ${BREVANTA_PROGRAM_DIR}/定额库.vt)
add_custom_command(OUTPUT ${_settings_seed}
                   COMMAND BrevantaMakeSeed settings ${_settings_seed}
                   DEPENDS BrevantaMakeSeed ${_settings_sql}
                   COMMENT "Generating the seed settings database Set.vt"
                   VERBATIM)
add_custom_command(OUTPUT ${_norm_seed}
                   COMMAND BrevantaMakeSeed norm ${_norm_seed}
                   DEPENDS BrevantaMakeSeed ${_norm_sql}
                   COMMENT "Generating the empty norm database"
                   VERBATIM)
set(_zidong_seed ${BREVANTA_PROGRAM_DIR}/ZiDongDuiying.zd)
add_custom_command(OUTPUT ${_zidong_seed}
                   COMMAND BrevantaMakeSeed zidong ${_zidong_seed}
                   DEPENDS BrevantaMakeSeed ${_zidong_sql}
                   COMMENT "Generating the empty assignment templates ZiDongDuiying.zd"
                   VERBATIM)
add_custom_target(BrevantaSettingsSeeds ALL DEPENDS ${_settings_seed} ${_norm_seed} ${_zidong_seed})

target_sources(BrevantaCore PRIVATE ${_settings_dir}/SettingsDatabase.cpp ${_settings_dir}/ProjectRegister.cpp
                                    ${_settings_dir}/RelatedItemStore.cpp
                                    ${_settings_dir}/ProgramState.cpp
                                    ${_settings_dir}/SettingsPageStore.cpp)
target_link_libraries(BrevantaCore PUBLIC BrevantaSettingsSchema)
add_dependencies(BrevantaCore BrevantaSettingsSeeds)
