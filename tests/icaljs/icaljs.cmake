# ical.js, the parser Thunderbird reads calendars with, reads what the
# program writes: the test fixture installs it (pinned) into the build with
# npm, and the IcalJs tests of kuralo_tests run Node.js on parse.mjs.
set(KURALO_ICALJS_VERSION 2.2.1)
set(KURALO_ICALJS_DIR ${CMAKE_BINARY_DIR}/icaljs)
find_program(KURALO_NODE NAMES node nodejs)
find_program(KURALO_NPM npm)
add_test(NAME IcalJs.Install
  COMMAND ${CMAKE_COMMAND} -DNPM=${KURALO_NPM} -DDIR=${KURALO_ICALJS_DIR} -DVERSION=${KURALO_ICALJS_VERSION}
          -P ${CMAKE_SOURCE_DIR}/tests/icaljs/install.cmake)
set_tests_properties(IcalJs.Install PROPERTIES FIXTURES_SETUP icaljs)
target_compile_definitions(kuralo_tests PRIVATE
  KURALO_NODE="${KURALO_NODE}"
  KURALO_ICALJS_DIR="${KURALO_ICALJS_DIR}")
