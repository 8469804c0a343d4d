# Tests of the controls.
set(_controls_tests TextEditor MenuNavigator Invoker Menu Button Box TextView Alert ControlsScreenshot)
foreach(name ${_controls_tests})
  kit_add_test(${name}Test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}Test.cpp LIBS kit LABELS controls sanitize)
endforeach()
target_compile_definitions(ControlsScreenshotTest PRIVATE KIT_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens")
# A menu taller than the screen, on a larger screen at twice the density.
add_test(NAME MenuTest_Scale2 COMMAND MenuTest --gtest_filter=TallMenuTest.*)
set_tests_properties(MenuTest_Scale2 PROPERTIES
  ENVIRONMENT "KIT_SERVER=headless;TZ=UTC;KIT_SCREEN=1280x1024;KIT_SCALE=2"
  LABELS controls TIMEOUT 120)
