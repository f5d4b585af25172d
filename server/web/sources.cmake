# The web's room: what the feed and the page answer, apart from the network,
# in the core; the HTTP listener and its handlers, one a route, on Qt HTTP
# Server.
list(APPEND KURALO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FeedService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageApi.cpp)
list(APPEND KURALO_SERVER_LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HttpListener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpListener.h
  ${CMAKE_CURRENT_LIST_DIR}/Route.h
  ${CMAKE_CURRENT_LIST_DIR}/AnswerSender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnswerSender.h
  ${CMAKE_CURRENT_LIST_DIR}/PageHttp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageHttp.h
  ${CMAKE_CURRENT_LIST_DIR}/PageSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageSession.h
  ${CMAKE_CURRENT_LIST_DIR}/FeedHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FeedHandler.h
  ${CMAKE_CURRENT_LIST_DIR}/PageHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageHandler.h
  ${CMAKE_CURRENT_LIST_DIR}/PageApiHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageApiHandler.h
  ${CMAKE_CURRENT_LIST_DIR}/PageEditBody.h
  ${CMAKE_CURRENT_LIST_DIR}/LiveEventsHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LiveEventsHandler.h
  # The page's HTML, CSS and JavaScript, compiled into the server.
  ${CMAKE_CURRENT_LIST_DIR}/web.qrc)
