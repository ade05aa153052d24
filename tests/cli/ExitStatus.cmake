# SPDX-License-Identifier: GPL-3.0-or-later
# Each failure that the EXIT STATUS section of dupsweep-cli(1) names ends with
# the status it gives there; a change to one goes to both. (A write that
# fails and a delete stopped by a signal, both 1, have tests of their own:
# WriteFailure.cmake and DeleteCommandTest.)
# Called by CTest with -DCLI=<dupsweep-cli>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)

set(root "${CMAKE_CURRENT_BINARY_DIR}/cli-exit-status")
# A tree with one duplicate, fresh for each case, since delete removes it.
function(make_tree)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/tree/a.txt" "same")
  file(WRITE "${root}/tree/b.txt" "same")
endfunction()

# status|what the case stands for|arguments, separated by spaces; <empty> is
# an empty argument and <root> the fixture's folder.
set(cases
  "0|done|find <root>/tree"
  "0|done, a read-only copy kept|delete <root>/tree <root>/ro"
  "1|a folders file that cannot be read|find --folders-file <root>/missing"
  "1|a masks file that cannot be read|find --masks-file <root>/missing <root>/tree"
  "1|an options file that cannot be read|find --options-file <root>/missing <root>/tree"
  "2|no folder|find"
  "2|an empty FOLDER|find <empty>"
  "2|an unknown option|find --no-such-option <root>/tree"
  "2|an unknown command|frobnicate <root>/tree"
  "2|minutes below 1|watch --minutes 0 <root>/tree"
  "2|minutes that are no number, from the options file|watch --options-file <root>/bad-minutes <root>/tree"
  "2|--json where it makes no sense|delete --json <root>/tree"
  "3|a FOLDER that does not exist, the rest searched|find <root>/missing <root>/tree")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 expected)
  list(GET fields 1 what)
  list(GET fields 2 words)
  make_tree()
  file(WRITE "${root}/ro/a.txt" "other")
  file(WRITE "${root}/ro/b.txt" "other")
  file(CHMOD "${root}/ro/b.txt" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
  file(WRITE "${root}/bad-minutes" "minutes=soon\n")
  string(REPLACE "<root>" "${root}" words "${words}")
  separate_arguments(arguments UNIX_COMMAND "${words}")
  list(TRANSFORM arguments REPLACE "^<empty>$" "")
  set(command ${CLI})
  foreach(argument IN LISTS arguments)
    cli_argument(argument "${argument}")
    list(APPEND command "${argument}")
  endforeach()
  # Called directly: a function's arguments would lose an empty one.
  execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_equal("${status}" "${expected}" "exit status for ${what} [${words}]: ${err}")
  # 1, 2 and 3 always say why on stderr.
  if(NOT expected EQUAL 0)
    expect_contains("${err}" "dupsweep-cli: " "the message for ${what}")
  endif()
endforeach()

# Exit 3 is no stop: what could be read was searched, and delete deleted it.
make_tree()
expect_run(3 ${CLI} delete "${root}/missing" "${root}/tree")
if(EXISTS "${root}/tree/b.txt" OR NOT EXISTS "${root}/tree/a.txt")
  message(FATAL_ERROR "delete with a missing folder did not delete the duplicate in the other")
endif()

file(REMOVE_RECURSE "${root}")
