# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages name every option the help shows, and man renders them
# without a warning.
# Called by CTest with -DCLI=<dupsweep-cli> -DSOURCE_DIR=<sources> -DBINARY_DIR=<build>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)

file(READ "${SOURCE_DIR}/dist/man/dupsweep-cli.1.scd" page)
foreach(command "" find delete watch)
  help_options("${command}" options)
  foreach(option IN LISTS options)
    expect_contains("${page}" "*${option}*" "dupsweep-cli(1) on [${command}]")
  endforeach()
endforeach()
foreach(status 0 1 2 3)
  expect_contains("${page}" "|  ${status}\n" "the exit status table")
endforeach()

find_program(MAN man)
if(NOT MAN OR NOT EXISTS "${BINARY_DIR}/dist/dupsweep-cli.1")
  message(STATUS "skipped rendering: no man, or the pages were not built")
  return()
endif()
file(GLOB pages "${BINARY_DIR}/dist/*.1")
foreach(rendered IN LISTS pages)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8
      ${MAN} --warnings -l "${rendered}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_equal("${status}: ${err}" "0: " "man ${rendered}")
  expect_contains("${out}" "SIGNALS" "man ${rendered}")
endforeach()
