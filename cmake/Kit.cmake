# Headers shared by the tests: tests/support (TempEnv.h, Waiting.h, ...).
set(KIT_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/support)

# kit_add_test(NAME SOURCES src... [LIBS lib...] [LABELS label...] [NO_RUN]
#              [PUBLIC_KIT])
# One GoogleTest binary per unit, registered with CTest, with the whole kit
# linked in (kit_testing, kit_static): a test must not link libkit.so too.
# PUBLIC_KIT links libkit.so instead, for a test of the public API alone as
# a program sees it. Tests run headless unless they say otherwise. NO_RUN
# builds the binary only, for a caller that registers its runs itself (each
# under its own clock or screen).
function(kit_add_test name)
  cmake_parse_arguments(T "NO_RUN;PUBLIC_KIT" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(kit IN_LIST T_LIBS)
    message(FATAL_ERROR "kit_add_test(${name}): the test links a kit already; "
      "drop kit from LIBS, or say PUBLIC_KIT for libkit.so alone")
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_PUBLIC_KIT)
    target_link_libraries(${name} PRIVATE kit)
  else()
    target_link_libraries(${name} PRIVATE kit_testing)
    kit_host_exports(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${KIT_TEST_SUPPORT_DIR})
  if(T_NO_RUN)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "KIT_SERVER=headless;TZ=UTC"
    LABELS "${T_LABELS}"
    TIMEOUT 120)
endfunction()

# The library each edition's code is built into, for a test: the shipped
# library's objects, taking the kit from the test (editions/CMakeLists.txt);
# with PUBLIC_KIT the shipped library itself.
set(KIT_EDITION_LIB_ja Veldari_hosted)
set(KIT_EDITION_LIB_en Calendar_hosted)
set(KIT_EDITION_PUBLIC_LIB_ja Veldari_lib)
set(KIT_EDITION_PUBLIC_LIB_en Calendar_lib)

# kit_add_edition_test(NAME LABEL label SOURCES src... EDITIONS ja|en...
#                      [LIBS lib...] [NO_RUN] [PUBLIC_KIT])
# A test of code shared by the editions, once per edition library
# (NAME_ja, NAME_en). The Japanese build defines EDITION_JA; each can write
# files to look at into TEST_OUTPUT_DIR, its build folder.
function(kit_add_edition_test name)
  cmake_parse_arguments(T "NO_RUN;PUBLIC_KIT" "LABEL" "SOURCES;EDITIONS;LIBS" ${ARGN})
  foreach(edition ${T_EDITIONS})
    # Under the sanitizers the English edition stands for both: the shared
    # code is the same, and building the second edition library twice more
    # would not fit scripts/test-sanitizers' time on two cores.
    set(labels ${T_LABEL})
    if(edition STREQUAL en)
      list(APPEND labels sanitize)
    endif()
    set(options)
    set(lib ${KIT_EDITION_LIB_${edition}})
    if(T_NO_RUN)
      list(APPEND options NO_RUN)
    endif()
    if(T_PUBLIC_KIT)
      list(APPEND options PUBLIC_KIT)
      set(lib ${KIT_EDITION_PUBLIC_LIB_${edition}})
    endif()
    set(target ${name}_${edition})
    kit_add_test(${target} SOURCES ${T_SOURCES}
      LIBS ${lib} ${T_LIBS} LABELS ${labels} ${options})
    target_compile_definitions(${target} PRIVATE TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    if(edition STREQUAL ja)
      target_compile_definitions(${target} PRIVATE EDITION_JA)
    endif()
  endforeach()
endfunction()

# kit_add_subdirs(dir...): add each subdirectory that has a CMakeLists.txt.
macro(kit_add_subdirs)
  foreach(sub ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endmacro()

# kit_private_library(TARGET [INSTALL]): a shared library of the private
# library folder (KIT_PRIVATE_LIBDIR; the build tree's twin for the others),
# which finds its fellows beside itself. INSTALL installs it there (with
# no name link: nothing links against it from outside).
function(kit_private_library target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  if(INSTALL IN_LIST ARGN)
    install(TARGETS ${target} LIBRARY DESTINATION ${KIT_PRIVATE_LIBDIR} NAMELINK_SKIP)
  endif()
endfunction()

# The sizes of the hicolor theme each program's icon comes in, besides the
# scalable SVG it is drawn from (scripts/make-icons).
set(KIT_ICON_SIZES 16 22 24 32 48 64 128 256)

# kit_desktop_files(NAME DIR): installs NAME's desktop entry DIR/NAME.desktop,
# its icons DIR/icons/NAME<size>.png and DIR/icons/NAME.svg, and, where
# DIR/NAME.metainfo.xml.in exists, its AppStream metadata under the
# component id KIT_APPSTREAM_PREFIX.NAME.
function(kit_desktop_files name dir)
  install(FILES ${dir}/${name}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size ${KIT_ICON_SIZES})
    install(FILES ${dir}/icons/${name}${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${name}.png)
  endforeach()
  install(FILES ${dir}/icons/${name}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  if(EXISTS ${dir}/${name}.metainfo.xml.in)
    set(APPSTREAM_ID ${KIT_APPSTREAM_PREFIX}.${name})
    set(metainfo ${CMAKE_BINARY_DIR}/metainfo/${APPSTREAM_ID}.metainfo.xml)
    configure_file(${dir}/${name}.metainfo.xml.in ${metainfo} @ONLY)
    install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  endif()
endfunction()
