# The tests that need no Qt: they run in kuralo_core_tests, which links the
# core alone. A test of a widget, a window or the network goes in kuralo_tests.
set(KURALO_CORE_TEST_SOURCES
  app/test_Fortune.cpp
  calendar/test_DayRules.cpp
  calendar/test_Holidays.cpp
  calendar/test_Julius.cpp
  calendar/test_Lunisolar.cpp
  calendar/test_Rokuyo.cpp
  net/test_Messages.cpp
  net/test_SyncProtocol.cpp
  platform/test_Files.cpp
  platform/test_Sjis.cpp
  platform/test_StringList.cpp
  platform/test_SysUtils.cpp
  schedule/test_EntryLine.cpp
  schedule/test_Import.cpp
  schedule/test_ScheduleEdit.cpp
  schedule/test_ScheduleStore.cpp
  server/test_OfficeSchedule.cpp
  session/test_DayLines.cpp
  server/test_ServerRules.cpp
  settings/test_IniFile.cpp
  skins/test_SkinDat.cpp)
