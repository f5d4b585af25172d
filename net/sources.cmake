# Server link messages (layer 1).
list(APPEND KURALO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncProtocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KnownServers.cpp)

# The TCP client and the client side of the server link (layer 2).
list(APPEND KURALO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TCPClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OlderLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncedLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogInStep.cpp)
