# The application shell's helpers, the progress dialog, the about box and
# the installation's web addresses.
target_sources(BrevantaCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AppHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AboutDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteAddresses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateCheck.cpp
)
# The support page is fetched over HTTPS.
if(NOT TARGET PkgConfig::LIBCURL)
  pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
endif()
target_link_libraries(BrevantaCore PRIVATE PkgConfig::LIBCURL)
# "update.ini" is read by the updater's reader, so both programs agree.
target_link_libraries(BrevantaCore PRIVATE NovalticIni)
