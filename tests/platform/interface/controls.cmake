# Tests of the controls.
kit_add_test(TextEditorTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextEditorTest.cpp LIBS kit)
kit_add_test(MenuNavigatorTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuNavigatorTest.cpp LIBS kit)
kit_add_test(InvokerTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/InvokerTest.cpp LIBS kit)
