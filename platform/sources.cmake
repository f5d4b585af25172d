# Qt-free base (layer 1): text, code page 932, files, dates, the string list,
# errors, the data folder.
list(APPEND KURALO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/base/DataFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base/DateTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base/DayNumber.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base/Files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base/Sjis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base/StringList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base/SysUtils.cpp)

# Qt side (layer 2): dialogs, the application object and our own controls.
list(APPEND KURALO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/widgets/Application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/Bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/BuiltinImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/Clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/Colors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/Controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/DatePicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/Dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/FirstPaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/Font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/IconTray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/Image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/MDIWallpaper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/ProListBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/RgnBtn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/Shell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/Skin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/Toolbar97.cpp)
