# The Windows installer tarvelo-setup-<version>.exe (target "installer", not part of ALL): made by
# Debian's makensis from packaging/windows/tarvelo.nsi with the programs of this build. The port
# monitor and its setup program go in when this build has them.
find_program(TARVELO_MAKENSIS makensis)
if(NOT TARVELO_MAKENSIS)
  message(STATUS "makensis not found: no target installer")
  return()
endif()

set(nsi "${CMAKE_CURRENT_LIST_DIR}/tarvelo.nsi")
set(TARVELO_INSTALLER "${CMAKE_BINARY_DIR}/tarvelo-setup-${PROJECT_VERSION}.exe")
set(nsis_defines
  -DVERSION=${PROJECT_VERSION}
  -DOUTFILE=${TARVELO_INSTALLER}
  -DBIN=${CMAKE_BINARY_DIR}/bin
  -DGSFORWARD=$<TARGET_FILE:tarvelo_gsforward>
  -DGLOBAL_INI=${PROJECT_SOURCE_DIR}/res/global.ini)
set(nsis_depends tarvelo tarvelohelper tarvelo_gsforward)
if(TARGET tarvelo_setup)
  list(APPEND nsis_defines -DSETUP_EXE=$<TARGET_FILE:tarvelo_setup>)
  list(APPEND nsis_depends tarvelo_setup)
endif()
if(TARGET tarvelo_monitor)
  list(APPEND nsis_defines -DMONITOR_DLL=$<TARGET_FILE:tarvelo_monitor>)
  list(APPEND nsis_depends tarvelo_monitor)
endif()

# The installer runs only the programs it has just written: it checks them against these.
set(hashes "${CMAKE_BINARY_DIR}/installer-hashes.nsh")
set(hash_entries
  "TARVELO=$<TARGET_FILE:tarvelo>|HELPER=$<TARGET_FILE:tarvelohelper>|GSFORWARD=$<TARGET_FILE:tarvelo_gsforward>|INI=${PROJECT_SOURCE_DIR}/res/global.ini")
if(TARGET tarvelo_setup)
  string(APPEND hash_entries "|SETUP=$<TARGET_FILE:tarvelo_setup>")
endif()
add_custom_command(
  OUTPUT "${hashes}"
  COMMAND "${CMAKE_COMMAND}" "-DOUT=${hashes}" "-DENTRIES=${hash_entries}"
          -P "${CMAKE_CURRENT_LIST_DIR}/hashes.cmake"
  DEPENDS "${CMAKE_CURRENT_LIST_DIR}/hashes.cmake" "${PROJECT_SOURCE_DIR}/res/global.ini"
          ${nsis_depends}
  VERBATIM)
list(APPEND nsis_defines -DHASHES=${hashes})

add_custom_command(
  OUTPUT "${TARVELO_INSTALLER}"
  COMMAND "${TARVELO_MAKENSIS}" -V2 -INPUTCHARSET UTF8 ${nsis_defines} "${nsi}"
  DEPENDS "${nsi}" "${hashes}" "${PROJECT_SOURCE_DIR}/res/global.ini" ${nsis_depends}
  COMMENT "Making tarvelo-setup-${PROJECT_VERSION}.exe"
  VERBATIM)
add_custom_target(installer DEPENDS "${TARVELO_INSTALLER}")
