# SPDX-License-Identifier: GPL-3.0-or-later
# --options-file reads the window's Options.txt: the options given on the
# command line win over it; and --json is refused where it has no meaning.
# Called by CTest with -DCLI=<path of dupsweep-cli>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)
cmake_policy(SET CMP0007 NEW) # a case's empty fields stay fields

set(root "${CMAKE_CURRENT_BINARY_DIR}/cli-options-fixture")
file(REMOVE_RECURSE "${root}")
file(WRITE "${root}/tree/a.txt" "content")
file(WRITE "${root}/tree/sub/b.txt" "content")
set(options "${root}/Options.txt")
set(deep "${root}/tree/sub/b.txt\n")

# Options.txt | arguments before the folder, split at "," | listed by find
set(cases
  "subdirs=1\r\nminutes=5\r\n|                |${deep}"
  "subdirs=0\r\n              |                |"
  "minutes=5\r\n              |                |"
  "subdirs=0\r\n              |-r              |${deep}"
  "subdirs=1\r\n              |--no-subdirs    |"
  "subdirs=1\r\n              |--no-subdirs,-r |${deep}"
  "other=1\nsubdirs=1\n       |                |${deep}")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 content)
  list(GET fields 1 arguments)
  list(GET fields 2 listed)
  string(STRIP "${content}" content)
  string(STRIP "${arguments}" arguments)
  string(REPLACE "," ";" arguments "${arguments}")
  file(WRITE "${options}" "${content}")
  expect_run(0 ${CLI} find --options-file "${options}" ${arguments} "${root}/tree")
  expect_equal("${OUT}" "${listed}" "find with [${content}] and [${arguments}]")
endforeach()

# watch takes its minutes from the file unless --minutes is given; without
# either, or with minutes that are no whole number of at least 1, it is bad
# usage before anything is searched.
foreach(case "subdirs=1|has no minutes" "minutes=0|must be at least 1"
             "minutes=abc|minutes in ${options}")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 content)
  list(GET fields 1 hint)
  file(WRITE "${options}" "${content}\r\n")
  expect_run(2 ${CLI} watch --options-file "${options}" "${root}/tree")
  expect_contains("${ERR}" "${hint}" "watch with [${content}]")
endforeach()
expect_run(2 ${CLI} watch --minutes 0 --options-file "${options}" "${root}/tree")
expect_contains("${ERR}" "--minutes must be at least 1" "--minutes wins over the file")

# An action nobody knows is bad usage, from --action or from the file, and
# nothing is deleted; find has no action and leaves the file's alone.
foreach(case "--action;shred|" "--action;Trash|" "--action;|" "|action=shred" "|action=" "|action=Delete")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 arguments)
  list(GET fields 1 content)
  string(REPLACE "," ";" arguments "${arguments}")
  file(WRITE "${options}" "${content}\r\n")
  foreach(command "delete" "watch;--minutes;1")
    expect_run(2 ${CLI} ${command} ${arguments} --options-file "${options}" "${root}/tree")
    expect_equal("${OUT}" "" "stdout of ${command} with [${arguments}] and [${content}]")
  endforeach()
endforeach()
expect_contains("${ERR}" "action in ${options}: 'Delete' is none of delete, trash, hardlink, reflink"
  "the file's action named")
file(WRITE "${options}" "action=shred\r\n")
expect_run(0 ${CLI} find --options-file "${options}" "${root}/tree")
file(GLOB_RECURSE left RELATIVE "${root}/tree" "${root}/tree/*")
list(SORT left)
expect_equal("${left}" "a.txt;sub/b.txt" "an unknown action deletes nothing")

# A missing options file is a failure that stops the work, as a missing
# folders file is.
expect_run(1 ${CLI} find --options-file "${root}/missing" "${root}/tree")
expect_contains("${ERR}" "${root}/missing" "the missing file is named")

# --json: one document from find, never from delete or watch, nor with -0.
foreach(arguments "delete;--json" "watch;--minutes;1;--json" "find;--json;-0")
  expect_run(2 ${CLI} ${arguments} "${root}/tree")
  expect_equal("${OUT}" "" "stdout of [${arguments}]")
endforeach()
expect_contains("${ERR}" "--json and -0 do not go together" "hint for --json -0")
expect_run(2 ${CLI} delete --json "${root}/tree")
expect_contains("${ERR}" "--json is for find only" "hint for delete --json")
expect_equal("${OUT}" "" "nothing deleted by delete --json")
file(GLOB_RECURSE left RELATIVE "${root}/tree" "${root}/tree/*")
list(SORT left)
expect_equal("${left}" "a.txt;sub/b.txt" "delete --json deletes nothing")

file(REMOVE_RECURSE "${root}")
