# Drawing model: DXF and picture reading, the entity file.
brevanta_test(cad_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DxfReadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EntityFileTest.cpp
  LIBS Ordaline)
brevanta_paths(cad_tests PRIVATE CAD_TEST_DATA_DIR=${CMAKE_SOURCE_DIR}/tests/data/dxf)
# DWG reading through the converter of the program folder: a binary of its
# own, as each file costs the converter's start, so it runs beside cad_tests.
brevanta_test(dwg_read_tests SHARDS 2 SOURCES ${CMAKE_CURRENT_LIST_DIR}/DwgReadTest.cpp LIBS Ordaline)
brevanta_paths(dwg_read_tests PRIVATE CAD_DWG_DATA_DIR=${CMAKE_SOURCE_DIR}/tests/data/dwg
                                                  ORDALINE_TEST_PROGRAM_DIR=${BREVANTA_PROGRAM_DIR})
# The model of the drawing window: layers, the saved base-drawing state, a
# drawing loaded with its stored elements.
brevanta_test(cad_model_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CadModelTest.cpp LIBS Ordaline)
brevanta_paths(cad_model_tests PRIVATE CAD_TEST_DATA_DIR=${CMAKE_SOURCE_DIR}/tests/data/dxf
                                                   ORDALINE_TEST_PROGRAM_DIR=${BREVANTA_PROGRAM_DIR})

# The drawing control driven through the X server (XTest gives the wheel).
find_package(X11 REQUIRED)
brevanta_test(cad_control_tests WX
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/OrdalineControlTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/app/shell/ScreenPicture.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/PointerWheel.cpp
  LIBS Ordaline X11::X11 X11::Xtst)
# The X headers' macros stay out of the batched test files.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/PointerWheel.cpp PROPERTIES
  SKIP_UNITY_BUILD_INCLUSION ON)

# The drawing control's geometry, indexes, picking and snaps (no window).
brevanta_test(cad_index_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CadIndexTest.cpp
  LIBS Ordaline)


# The drawing control's base-drawing commands, model side.
brevanta_test(base_drawing_ops_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BaseDrawingOpsTest.cpp
  LIBS Ordaline)

# The drawing control's base-drawing and element commands on a shown drawing
# of a project, its picture read back from the screen.
brevanta_test(base_drawing_commands_tests WX
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BaseDrawingCommandsTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/app/shell/ScreenPicture.cpp
  LIBS Ordaline X11::X11)
brevanta_paths(base_drawing_commands_tests PRIVATE ORDALINE_TEST_PROGRAM_DIR=${BREVANTA_PROGRAM_DIR})

# The renderer: painted into images and read back pixel by pixel.
brevanta_test(cad_render_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CadRenderTest.cpp
  LIBS Ordaline)
brevanta_paths(cad_render_tests PRIVATE CAD_TEST_DATA_DIR=${CMAKE_SOURCE_DIR}/tests/data/dxf)

# The measuring tools of the drawing control, driven through the X server:
# every "<name>ToolTest.cpp" of this folder.
file(GLOB _cad_tool_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*ToolTest.cpp)
if(_cad_tool_tests)
  brevanta_test(cad_tool_tests WX SHARDS 3 SOURCES ${_cad_tool_tests} LIBS Ordaline)
endif()
