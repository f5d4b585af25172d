# Benchmarks (built by kuralo_bench, never run by the tests).
list(APPEND KURALO_BENCH_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/bench_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_calendar.cpp)

# --- schedule server load (its own small program, not Google Benchmark) ---
# Defined once the whole project is read, when Qt and the server are known.
function(kuralo_server_load_target)
  if(TARGET kuralo-server)
    add_executable(kuralo_server_load ${CMAKE_SOURCE_DIR}/bench/server_load.cpp)
    target_link_libraries(kuralo_server_load PRIVATE kuralo_core Qt6::Core Qt6::Network)
    target_include_directories(kuralo_server_load PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(kuralo_server_load PRIVATE KURALO_PROGRAM_DIR="${KURALO_PROGRAM_DIR}")
    add_dependencies(kuralo_server_load kuralo-server)
    kuralo_warnings(kuralo_server_load)
  endif()
endfunction()
cmake_language(DEFER CALL kuralo_server_load_target)
# --- end of schedule server load ---

# --- program start, add and remove with a growing schedule ---
list(APPEND KURALO_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_app.cpp)
# --- end of program start ---

# --- the server's calendar feed at 10,000 and 100,000 entries ---
list(APPEND KURALO_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_feed.cpp)
# The real server's feed over loopback, as a subscribed calendar meets it.
function(kuralo_feed_load_target)
  if(TARGET kuralo-server)
    add_executable(kuralo_feed_load ${CMAKE_SOURCE_DIR}/bench/feed_load.cpp)
    target_link_libraries(kuralo_feed_load PRIVATE Qt6::Core Qt6::Network)
    target_include_directories(kuralo_feed_load PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(kuralo_feed_load PRIVATE KURALO_PROGRAM_DIR="${KURALO_PROGRAM_DIR}")
    add_dependencies(kuralo_feed_load kuralo-server)
    kuralo_warnings(kuralo_feed_load)
  endif()
endfunction()
cmake_language(DEFER CALL kuralo_feed_load_target)
# --- end of calendar feed ---

# --- the page's month answer at 10,000 and 100,000 entries ---
list(APPEND KURALO_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_page.cpp)
# --- end of the page ---

# --- what a log-in and a session check cost the server ---
list(APPEND KURALO_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_login.cpp)
# --- end of log-in ---

# --- the page's live updates: a change reaching open pages, their memory ---
function(kuralo_page_load_target)
  if(TARGET kuralo-server)
    add_executable(kuralo_page_load ${CMAKE_SOURCE_DIR}/bench/page_load.cpp)
    target_link_libraries(kuralo_page_load PRIVATE kuralo_core Qt6::Core Qt6::Network)
    target_include_directories(kuralo_page_load PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(kuralo_page_load PRIVATE KURALO_PROGRAM_DIR="${KURALO_PROGRAM_DIR}")
    add_dependencies(kuralo_page_load kuralo-server)
    kuralo_warnings(kuralo_page_load)
  endif()
endfunction()
cmake_language(DEFER CALL kuralo_page_load_target)
# --- end of the page's live updates ---
# --- start to a visible window (bench/start_time.py): the bare window beside the program ---
function(kuralo_bare_window_target)
  add_executable(kuralo_bare_window ${CMAKE_SOURCE_DIR}/bench/bare_window.cpp
                                    ${CMAKE_SOURCE_DIR}/platform/widgets/FirstPaint.cpp)
  target_include_directories(kuralo_bare_window PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(kuralo_bare_window PRIVATE Qt6::Widgets)
  kuralo_warnings(kuralo_bare_window)
endfunction()
cmake_language(DEFER CALL kuralo_bare_window_target)
# --- end of start to a visible window ---
