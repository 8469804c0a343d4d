# The controls: invokers, menus, buttons, labels, boxes, text views, alerts.
target_sources(kit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Invoker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextEditor.cpp
)
