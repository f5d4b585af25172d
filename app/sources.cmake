# Application shell, layer-1 parts.
list(APPEND KURALO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fortune.cpp)

# The program object and its windows.
list(APPEND KURALO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MainWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowSchedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JumpDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Program.cpp)
# The account on the server and the history window.
list(APPEND KURALO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HistoryWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramAccount.cpp)

# The activation and close sequences of the main window.
list(APPEND KURALO_UI_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Sequences.cpp)
