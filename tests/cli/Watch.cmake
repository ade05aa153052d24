# watch cleans a folder cycle after cycle and ends cleanly on SIGTERM.
# Called by CTest with -DCLI=<path of dupsweep-cli>.
execute_process(
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/support/WatchCycle.sh" "${CLI}"
          "${CMAKE_CURRENT_BINARY_DIR}/cli-watch-fixture"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "watch cycle failed (${status}):\n${out}${err}")
endif()
