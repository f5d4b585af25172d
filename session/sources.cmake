# The schedule as the windows see it: the lines of a day, and the dated
# backups of yotei.dat (layer 1).
list(APPEND KURALO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DayLines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Backups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryRestore.cpp)

# One schedule session: the store, saving and the server link, with one way
# in for every edit (layer 2, no widgets).
list(APPEND KURALO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerAccount.cpp)
