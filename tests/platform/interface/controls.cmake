# Tests of the controls.
set(_controls_tests TextEditor MenuNavigator Invoker Menu Button Box TextView Alert ControlsScreenshot
  Accessible)
foreach(name ${_controls_tests})
  kit_add_test(${name}Test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}Test.cpp LABELS controls sanitize)
endforeach()
target_compile_definitions(ControlsScreenshotTest PRIVATE KIT_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens")
# A menu taller than the screen, on the other screens and densities too.
foreach(run "1280x1024|1" "1024x768|2" "1280x1024|2")
  string(REPLACE "|" ";" run "${run}")
  list(GET run 0 screen)
  list(GET run 1 scale)
  add_test(NAME MenuTest_${screen}_x${scale} COMMAND MenuTest --gtest_filter=TallMenuTest.*)
  set_tests_properties(MenuTest_${screen}_x${scale} PROPERTIES
    ENVIRONMENT "KIT_SERVER=headless;TZ=UTC;KIT_SCREEN=${screen};KIT_SCALE=${scale}"
    LABELS controls TIMEOUT 120)
endforeach()
