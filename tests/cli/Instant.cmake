# SPDX-License-Identifier: GPL-3.0-or-later
# watch --instant removes copies as they arrive on a real tree and ends
# cleanly on SIGTERM, SIGHUP and SIGINT; --settle without it (also where an
# options file turns it off), and a bad settle time, are bad usage.
# Called by CTest with -DCLI=<path of dupsweep-cli>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)

foreach(signal TERM HUP INT)
  execute_process(
    COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/support/WatchInstant.sh" "${CLI}"
            "${CMAKE_CURRENT_BINARY_DIR}/cli-instant-fixture" ${signal}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "watch --instant [${signal}] failed (${status}):\n${out}${err}")
  endif()
endforeach()

set(folder "${CMAKE_CURRENT_BINARY_DIR}/cli-instant-usage")
file(MAKE_DIRECTORY "${folder}")
# The options file's instant=1 turns it on (the settle time is then judged),
# and --no-instant off again.
file(WRITE "${folder}/on.txt" "instant=1\r\n")
file(WRITE "${folder}/off.txt" "instant=0\r\n")
foreach(case
    "--options-file;${folder}/on.txt;--settle;x|--settle: 'x' is no"
    "--options-file;${folder}/on.txt;--no-instant;--settle;x|--settle is for watch --instant"
    "--options-file;${folder}/off.txt;--settle;x|--settle is for watch --instant"
    "--settle;1|--settle is for watch --instant"
    "--instant;--settle;-1|--settle: '-1' is no number of seconds from 0 to 3600"
    "--instant;--settle;3601|--settle: '3601' is no"
    "--instant;--settle;soon|--settle: 'soon' is no"
    "--instant;--settle;1s|--settle: '1s' is no")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields -1 expected)
  list(REMOVE_AT fields -1)
  execute_process(COMMAND "${CLI}" watch --minutes 1 ${fields} "${folder}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  expect_equal("${status}" "2" "watch ${fields}")
  expect_contains("${err}" "${expected}" "watch ${fields}")
endforeach()
file(REMOVE_RECURSE "${folder}")
