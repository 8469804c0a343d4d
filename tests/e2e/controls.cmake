# Programs the controls' end-to-end cases drive.
add_executable(MenuProbe ${CMAKE_CURRENT_LIST_DIR}/MenuProbe.cpp)
target_link_libraries(MenuProbe PRIVATE kit)
