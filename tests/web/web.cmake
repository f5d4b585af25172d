# The office's page in a real browser: Debian's Chromium and its driver,
# driven through Selenium by Debian's own Python (/usr/bin/python3, which has
# the selenium module; another python3 first on PATH may not). The test
# starts the real server; it never writes into the source tree.
add_test(NAME WebPage.Browser
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/test_page.py
          --server ${KURALO_PROGRAM_DIR}/kuralo-server
          --schedule ${CMAKE_SOURCE_DIR}/tests/data/web/schedule.dat)
set_tests_properties(WebPage.Browser PROPERTIES
  TIMEOUT 240
  ENVIRONMENT "LANG=C.UTF-8;TZ=Asia/Tokyo;PYTHONDONTWRITEBYTECODE=1")

# The page as a client: log-in, changes from the page and live updates
# between two pages, a real kuralo program (headless, in network mode) and
# a program of the older kind.
add_test(NAME WebPage.Live
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/test_live.py
          --server ${KURALO_PROGRAM_DIR}/kuralo-server
          --program ${KURALO_PROGRAM_DIR}/kuralo)
set_tests_properties(WebPage.Live PROPERTIES
  TIMEOUT 240
  ENVIRONMENT "LANG=C.UTF-8;TZ=Asia/Tokyo;PYTHONDONTWRITEBYTECODE=1")
