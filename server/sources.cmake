# The server in rooms by concern, each its own libraries (see the rooms'
# sources.cmake): office (accounts, history, certificate) → sync (the
# schedule and its protocols) → web (the HTTP listener). Here only main().
list(APPEND KURALO_SERVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
