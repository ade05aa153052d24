# SPDX-License-Identifier: GPL-3.0-or-later
# A write that fails ends the work with a message on stderr and exit status
# 1, never a silent 0: find's list and document on a full disk, and delete
# and watch, which then remove nothing, as the very first deleted file could
# not be recorded. Linux only: it writes to /dev/full.
# Called by CTest with -DCLI=<path of dupsweep-cli>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)

set(root "${CMAKE_CURRENT_BINARY_DIR}/cli-write-failure-fixture")
set(full_disk "cannot write to standard output: No space left on device")

function(make_tree)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/tree/a.txt" "content")
  file(WRITE "${root}/tree/b.txt" "content")
  file(WRITE "${root}/tree/sub/c.txt" "content")
endfunction()

function(expect_all_there what)
  file(GLOB_RECURSE left RELATIVE "${root}/tree" "${root}/tree/*")
  list(SORT left)
  expect_equal("${left}" "a.txt;b.txt;sub/c.txt" "${what}: files left")
endfunction()

# stdout on a full disk: a command with its arguments, the end of its stderr.
foreach(case
    "find -r|${full_disk}\n"
    "find -r --json|${full_disk}\n"
    "find -r -0|${full_disk}\n"
    "delete -r|dupsweep-cli: stopped (${full_disk}): 1 listed file not reached\n"
    "watch -r --minutes 1 --minute-ms 1|dupsweep-cli: stopped (${full_disk})\n")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 command)
  list(GET fields 1 last)
  string(REPLACE " " ";" command "${command}")
  make_tree()
  execute_process(COMMAND ${CLI} ${command} "${root}/tree"
    OUTPUT_FILE /dev/full ERROR_VARIABLE err RESULT_VARIABLE status)
  expect_equal("${status}" "1" "exit status of ${command} to a full disk")
  string(LENGTH "${err}" err_length)
  string(LENGTH "${last}" last_length)
  math(EXPR at "${err_length} - ${last_length}")
  if(at LESS 0)
    set(at 0)
  endif()
  string(SUBSTRING "${err}" ${at} -1 err_end)
  expect_equal("${err_end}" "${last}" "the last word of ${command} to a full disk")
  expect_all_there("${command} to a full disk")
  # The copy whose deletion could not be recorded is named as kept.
  if(NOT command MATCHES "^find")
    expect_contains("${err}" "dupsweep-cli: kept ${root}/tree/b.txt: " "${command}: the copy reached")
  endif()
endforeach()

# stderr on a full disk: the list is whole, but the summary is lost.
make_tree()
execute_process(COMMAND ${CLI} find -r "${root}/tree"
  OUTPUT_VARIABLE out ERROR_FILE /dev/full RESULT_VARIABLE status)
expect_equal("${status}" "1" "exit status of find with stderr on a full disk")
expect_equal("${out}" "${root}/tree/b.txt\n${root}/tree/sub/c.txt\n" "the list with stderr on a full disk")

# The help and the version, which CLI11 prints.
foreach(asked "--help" "--version" "find;--help")
  execute_process(COMMAND ${CLI} ${asked} OUTPUT_FILE /dev/full ERROR_VARIABLE err RESULT_VARIABLE status)
  expect_equal("${status}" "1" "exit status of ${asked} to a full disk")
  expect_equal("${err}" "dupsweep-cli: ${full_disk}\n" "${asked} to a full disk")
endforeach()

file(REMOVE_RECURSE "${root}")
