# kit_add_test(NAME SOURCES src... [LIBS lib...] [LABELS label...])
# One GoogleTest binary per unit, registered with CTest. Tests run headless
# unless they say otherwise.
function(kit_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "KIT_SERVER=headless;TZ=UTC"
    LABELS "${T_LABELS}"
    TIMEOUT 120)
endfunction()

# kit_add_subdirs(dir...): add each subdirectory that has a CMakeLists.txt.
macro(kit_add_subdirs)
  foreach(sub ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endmacro()
