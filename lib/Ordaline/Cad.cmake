# The drawing model: DXF and picture reading, the entity file.
pkg_check_modules(DXFLIB REQUIRED IMPORTED_TARGET dxflib)
target_sources(Ordaline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CadModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DxfReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntityFile.cpp
)
target_link_libraries(Ordaline PUBLIC PkgConfig::DXFLIB)
