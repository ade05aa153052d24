# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry, the AppStream file and the user service pass the
# checks of their own tools, and the service stays as hardened as the README
# says.
# Called by CTest with -DCLI=<dupsweep-cli> -DSOURCE_DIR=<sources>
# -DBINARY_DIR=<build> -DGUI=<ON|OFF>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)

if(GUI)
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(DESKTOP_FILE_VALIDATE)
    expect_run(0 ${DESKTOP_FILE_VALIDATE} "${SOURCE_DIR}/src/gui/dupsweep.desktop")
    expect_equal("${OUT}${ERR}" "" "desktop-file-validate")
  else()
    message(STATUS "skipped the desktop entry: no desktop-file-validate")
  endif()
  find_program(APPSTREAMCLI appstreamcli)
  if(APPSTREAMCLI)
    expect_run(0 ${APPSTREAMCLI} validate --no-net --pedantic
      "${BINARY_DIR}/dist/io.github.dupsweep.dupsweep.metainfo.xml")
  else()
    message(STATUS "skipped the AppStream file: no appstreamcli")
  endif()
endif()

# The unit as built, run on the dupsweep-cli of this build: the installed one
# may not be there yet. Its manual pages need not be either.
find_program(SYSTEMD_ANALYZE systemd-analyze)
if(SYSTEMD_ANALYZE)
  file(READ "${BINARY_DIR}/dist/dupsweep-watch.service" unit)
  string(REGEX REPLACE "ExecStart=[^ ]*dupsweep-cli " "ExecStart=${CLI} " unit "${unit}")
  expect_contains("${unit}" "ExecStart=${CLI} watch" "the unit runs dupsweep-cli watch")
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/cli-unit-fixture")
  file(REMOVE_RECURSE "${folder}")
  file(WRITE "${folder}/dupsweep-watch.service" "${unit}")
  expect_run(0 ${SYSTEMD_ANALYZE} verify --man=no "${folder}/dupsweep-watch.service")
  expect_equal("${ERR}" "" "systemd-analyze verify")

  # Its exposure, as a user manager would run it, stays at or below the score
  # the README gives: a setting dropped shows here.
  file(READ "${SOURCE_DIR}/README.md" readme)
  if(NOT readme MATCHES "gives the service an exposure of ([0-9]+)\\.([0-9])")
    message(FATAL_ERROR "the README does not give the service's exposure")
  endif()
  set(promised "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  file(MAKE_DIRECTORY "${folder}/runtime")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_RUNTIME_DIR=${folder}/runtime
      ${SYSTEMD_ANALYZE} security --offline=true --user --no-pager "${folder}/dupsweep-watch.service"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT "${out}${err}" MATCHES "Overall exposure level for dupsweep-watch.service: ([0-9]+)\\.([0-9])")
    message(FATAL_ERROR "systemd-analyze security gave no exposure (${status}):\n${out}${err}")
  endif()
  set(measured "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  if(measured GREATER promised)
    message(FATAL_ERROR "the service's exposure is ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}, "
      "above the README's; what was dropped:\n${out}")
  endif()
  file(REMOVE_RECURSE "${folder}")
else()
  message(STATUS "skipped the user service: no systemd-analyze")
endif()
