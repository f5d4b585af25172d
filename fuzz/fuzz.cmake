# Fuzz targets: one a parser of outside bytes (fuzz/<target>.cpp).
#  - Every build: kuralo_fuzz_replay feeds each target its corpus
#    (fuzz/corpus/<target>/), its found crashes (fuzz/crashes/<target>/) and
#    the fixtures fuzz/seeds.txt names, without fuzzing, as ordinary tests.
#  - With KURALO_FUZZ (clang, a build folder of its own: make fuzz): each
#    target is a libFuzzer program fuzz_<target>, with ASan and UBSan.
set(KURALO_FUZZ_TARGETS
  accounts comma_text day_rules history holiday_file http_head ical_import ini_file messages page_api
  sessions skin_dat sync_protocol)
set(KURALO_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)
# The lowest library each target needs, so the fuzz build compiles no more.
set(KURALO_FUZZ_LIB_accounts kuralo_server_web_core)
set(KURALO_FUZZ_LIB_comma_text kuralo_calendar_core)
set(KURALO_FUZZ_LIB_day_rules kuralo_calendar_core)
set(KURALO_FUZZ_LIB_history kuralo_server_web_core)
set(KURALO_FUZZ_LIB_holiday_file kuralo_calendar_core)
set(KURALO_FUZZ_LIB_http_head kuralo_server_web_core)
set(KURALO_FUZZ_LIB_ical_import kuralo_schedule_core)
set(KURALO_FUZZ_LIB_ini_file kuralo_settings_core)
set(KURALO_FUZZ_LIB_messages kuralo_net_core)
set(KURALO_FUZZ_LIB_page_api kuralo_server_web_core)
set(KURALO_FUZZ_LIB_sessions kuralo_server_web_core)
set(KURALO_FUZZ_LIB_skin_dat kuralo_skins_core)
set(KURALO_FUZZ_LIB_sync_protocol kuralo_net_core)

if(KURALO_FUZZ)
  add_custom_target(fuzz_all)
  foreach(target ${KURALO_FUZZ_TARGETS})
    add_executable(fuzz_${target} ${KURALO_FUZZ_DIR}/${target}.cpp ${KURALO_FUZZ_DIR}/FuzzSupport.cpp)
    target_include_directories(fuzz_${target} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(fuzz_${target} PRIVATE KURALO_LIBFUZZER)
    target_link_libraries(fuzz_${target} PRIVATE ${KURALO_FUZZ_LIB_${target}})
    if(target STREQUAL "page_api")
      target_link_libraries(fuzz_${target} PRIVATE Qt6::Core)  # the JSON parser the server uses
    endif()
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_all fuzz_${target})
  endforeach()
else()
  set(sources ${KURALO_FUZZ_DIR}/Replay.cpp ${KURALO_FUZZ_DIR}/FuzzSupport.cpp)
  foreach(target ${KURALO_FUZZ_TARGETS})
    list(APPEND sources ${KURALO_FUZZ_DIR}/${target}.cpp)
  endforeach()
  add_executable(kuralo_fuzz_replay ${sources})
  target_include_directories(kuralo_fuzz_replay PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(kuralo_fuzz_replay PRIVATE KURALO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(kuralo_fuzz_replay PRIVATE kuralo_core Qt6::Core GTest::gtest)
  kuralo_warnings(kuralo_fuzz_replay)
  gtest_discover_tests(kuralo_fuzz_replay
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "LANG=C.UTF-8;TZ=Asia/Tokyo")
endif()
