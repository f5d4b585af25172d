# The schedule as the windows see it: the lines of a day, and the dated
# backups of yotei.dat (layer 1).
list(APPEND KURALO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DayLines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Backups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryRestore.cpp)

# One schedule session: the document (store, file, backups, undo), the sync
# client (the server link and the account), one way in for every edit, and
# the status line's words (layer 2, no widgets).
list(APPEND KURALO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusPresenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerAccount.cpp)
