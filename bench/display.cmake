# The calendar view's benchmarks (run by hand: build-bench/bin/CalendarViewBench).
add_executable(CalendarViewBench ${CMAKE_CURRENT_LIST_DIR}/CalendarViewBench.cpp)
target_link_libraries(CalendarViewBench PRIVATE Calendar_lib benchmark::benchmark ${CMAKE_DL_LIBS})
