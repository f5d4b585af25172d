# The schedule's room: the office schedule and its journal and the server's
# rules without a network (command line, client networks, message checks) in
# the core; the connections, the two protocols and the schedule server on
# Qt Network.
list(APPEND KURALO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OfficeSchedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerRules.cpp)
list(APPEND KURALO_SERVER_LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Connection.h
  ${CMAKE_CURRENT_LIST_DIR}/OlderConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OlderConnection.h
  ${CMAKE_CURRENT_LIST_DIR}/SyncedConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncedConnection.h
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleServer.h)
