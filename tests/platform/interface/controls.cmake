# Tests of the controls.
set(_controls_tests TextEditor MenuNavigator Invoker Menu Button Box TextView Alert ControlsScreenshot
  Accessible)
foreach(name ${_controls_tests})
  kit_add_test(${name}Test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}Test.cpp LIBS kit LABELS controls sanitize)
endforeach()
target_compile_definitions(ControlsScreenshotTest PRIVATE KIT_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens")
