# Installs ical.js at the pinned version into DIR with npm, unless it is
# there already: cmake -DNPM=… -DDIR=… -DVERSION=… -P install.cmake
set(package "${DIR}/node_modules/ical.js/package.json")
if(EXISTS "${package}")
  file(READ "${package}" manifest)
  string(JSON installed ERROR_VARIABLE error GET "${manifest}" version)
  if(installed STREQUAL VERSION)
    return()
  endif()
endif()
if(NOT NPM)
  message(FATAL_ERROR "npm is missing: scripts/bootstrap installs Node.js and npm")
endif()
file(MAKE_DIRECTORY "${DIR}")
execute_process(
  COMMAND "${NPM}" install --prefix "${DIR}" --no-audit --no-fund --no-package-lock --no-save "ical.js@${VERSION}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${package}")
  message(FATAL_ERROR "npm could not install ical.js ${VERSION} into ${DIR}")
endif()
