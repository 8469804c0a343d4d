# Programs the controls' end-to-end cases drive.
add_executable(MenuProbe ${CMAKE_CURRENT_LIST_DIR}/MenuProbe.cpp)
target_link_libraries(MenuProbe PRIVATE kit)
add_executable(TextProbe ${CMAKE_CURRENT_LIST_DIR}/TextProbe.cpp)
target_link_libraries(TextProbe PRIVATE kit)
