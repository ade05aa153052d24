# watch cleans a folder cycle after cycle and ends cleanly on SIGTERM or SIGHUP.
# Called by CTest with -DCLI=<path of dupsweep-cli>.
foreach(signal TERM HUP)
  execute_process(
    COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/support/WatchCycle.sh" "${CLI}"
            "${CMAKE_CURRENT_BINARY_DIR}/cli-watch-fixture" ${signal}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "watch cycle ending on SIG${signal} failed (${status}):\n${out}${err}")
  endif()
endforeach()
