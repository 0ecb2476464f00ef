# The drawing model: DXF and picture reading, the entity file.
pkg_check_modules(DXFLIB REQUIRED IMPORTED_TARGET dxflib)
target_sources(Ordaline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CadModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntitySlabs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DxfReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DwgReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntityFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CadGeometry.cpp
)
# The drawing control paints with cairo and lays texts out with pango.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo pangocairo)
target_link_libraries(Ordaline PUBLIC PkgConfig::CAIRO)
include(${CMAKE_CURRENT_LIST_DIR}/control/Control.cmake OPTIONAL)
target_link_libraries(Ordaline PUBLIC PkgConfig::DXFLIB)
# The entity file's checksum.
find_package(ZLIB REQUIRED)
target_link_libraries(Ordaline PRIVATE ZLIB::ZLIB)
