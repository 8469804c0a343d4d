# The calendar view's benchmarks, one per edition (run by hand:
# build-bench/bin/CalendarViewBench, CalendarViewBench_ja).
add_executable(CalendarViewBench ${CMAKE_CURRENT_LIST_DIR}/CalendarViewBench.cpp)
target_link_libraries(CalendarViewBench PRIVATE Calendar_hosted kit_testing benchmark::benchmark ${CMAKE_DL_LIBS})
add_executable(CalendarViewBench_ja ${CMAKE_CURRENT_LIST_DIR}/CalendarViewBench.cpp)
target_link_libraries(CalendarViewBench_ja PRIVATE Veldari_hosted kit_testing benchmark::benchmark ${CMAKE_DL_LIBS})
kit_host_exports(CalendarViewBench)
kit_host_exports(CalendarViewBench_ja)
