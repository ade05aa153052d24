# SPDX-License-Identifier: GPL-3.0-or-later
# watch cleans a folder cycle after cycle and ends cleanly on SIGTERM, SIGHUP
# or SIGINT; the last time with its minutes from the window's Options.txt, as
# the user service runs it; once more linking each copy. A given folder
# swapped for a link after the first pass is named on stderr and not searched.
# Called by CTest with -DCLI=<path of dupsweep-cli>.
set(options "${CMAKE_CURRENT_BINARY_DIR}/cli-watch-Options.txt")
file(WRITE "${options}" "subdirs=0\r\nminutes=1\r\n")
foreach(run "TERM" "HUP" "INT;--options-file;${options}")
  execute_process(
    COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/support/WatchCycle.sh" "${CLI}"
            "${CMAKE_CURRENT_BINARY_DIR}/cli-watch-fixture" ${run}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "watch cycle [${run}] failed (${status}):\n${out}${err}")
  endif()
endforeach()
file(REMOVE "${options}")

# With --action hardlink each pass links the copy that arrived and says how
# many it linked and what that freed, as delete does.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ACTION=hardlink
          bash "${CMAKE_CURRENT_LIST_DIR}/support/WatchCycle.sh" "${CLI}"
          "${CMAKE_CURRENT_BINARY_DIR}/cli-watch-link-fixture" TERM
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "watch --action hardlink failed (${status}):\n${out}${err}")
endif()

execute_process(
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/support/WatchSwap.sh" "${CLI}"
          "${CMAKE_CURRENT_BINARY_DIR}/cli-watch-swap-fixture"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "watch over a swapped folder failed (${status}):\n${out}${err}")
endif()
