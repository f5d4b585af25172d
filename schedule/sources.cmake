# Schedule store rules (layer 1).
list(APPEND KURALO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EntryLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntryRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoHistory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Import.cpp)

# The entry dialog and the list commands.
list(APPEND KURALO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EntryDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonthPrint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImportDialog.cpp)
