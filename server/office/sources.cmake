# The office's room: accounts, sessions, the log-in throttle, the history of
# changes, the certificate and the admin commands that manage them (Qt-free,
# in the core, so the core's tests reach them), and the office's access and
# TLS on Qt Network.
list(APPEND KURALO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Secrets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Accounts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionTokens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoginThrottle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/History.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Certificate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdminCommands.cpp)
list(APPEND KURALO_SERVER_LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OfficeAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OfficeAccess.h
  ${CMAKE_CURRENT_LIST_DIR}/Tls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tls.h)
