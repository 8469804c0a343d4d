# Tests of the replicants: the drop transport, the dragger and shelves.
kit_add_test(DropChannelTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/DropChannelTest.cpp LABELS replicants sanitize)
kit_add_test(ReplicantTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReplicantTest.cpp LABELS replicants sanitize)
# The test's own archivable views are found among its exported symbols.
set_target_properties(ReplicantTest PROPERTIES ENABLE_EXPORTS ON)
