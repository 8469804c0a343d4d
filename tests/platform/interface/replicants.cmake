# Tests of the replicants: the drop transport, the dragger and shelves.
kit_add_test(DropChannelTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/DropChannelTest.cpp LIBS kit)
