# Loading a project's rows with its automatic backup; review mode and its
# password.
target_sources(BrevantaCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LoadRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Review.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogMima.cpp
)
# The review password is kept as a salted slow hash.
if(NOT TARGET PkgConfig::SODIUM)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
endif()
target_link_libraries(BrevantaCore PRIVATE PkgConfig::SODIUM)
