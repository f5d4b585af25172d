# Rules without a network (command line, client networks, message checks):
# core, so the tests reach them.
list(APPEND KURALO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OfficeSchedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FeedService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageApi.cpp)
# Accounts, sessions, the log-in throttle, the history of changes, the
# certificate and the admin commands that manage them.
list(APPEND KURALO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Secrets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Accounts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionTokens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoginThrottle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/History.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Certificate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdminCommands.cpp)

# The server's network side: a library of its own, which the program and the
# tests (that drive it in their own process) link.
list(APPEND KURALO_SERVER_LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Connection.h
  ${CMAKE_CURRENT_LIST_DIR}/OlderConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OlderConnection.h
  ${CMAKE_CURRENT_LIST_DIR}/SyncedConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncedConnection.h
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleServer.h
  ${CMAKE_CURRENT_LIST_DIR}/IcsFeed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcsFeed.h
  ${CMAKE_CURRENT_LIST_DIR}/WebPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebPage.h
  ${CMAKE_CURRENT_LIST_DIR}/PageLive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageLive.h
  ${CMAKE_CURRENT_LIST_DIR}/OfficeAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OfficeAccess.h
  ${CMAKE_CURRENT_LIST_DIR}/Tls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tls.h
  # The page's HTML, CSS and JavaScript, compiled into the server.
  ${CMAKE_CURRENT_LIST_DIR}/web/web.qrc)

list(APPEND KURALO_SERVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
