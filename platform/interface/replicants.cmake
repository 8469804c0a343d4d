# Replicants: the dragger, shelves and the drop transport between processes.
target_sources(kit_interface PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Dragger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropChannel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReplicantMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shelf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfRegistry.cpp
)
