# Calendar engine (layer 1).
kuralo_embed(${CMAKE_BINARY_DIR}/generated/JDOLDCAL.cpp JDOLDCAL ${CMAKE_SOURCE_DIR}/resources/JDOLDCAL.txt)
list(APPEND KURALO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Equinox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OldDates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DayRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HolidayCalendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Lunisolar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HolidayFile.cpp
  ${CMAKE_BINARY_DIR}/generated/JDOLDCAL.cpp)

# Calendar controls (layer 2): the base and one file per view.
list(APPEND KURALO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CustomCalendarEx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonthlyCalendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WeeklyCalendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DailyCalendar.cpp)
