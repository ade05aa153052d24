# SPDX-License-Identifier: GPL-3.0-or-later
# Every run keeps the same copy of a group, whatever the locale and however
# the folders are spelled: two runs that kept different copies could each
# delete the one the other kept.
# Called by CTest with -DCLI=<path of dupsweep-cli>.

include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)

set(root "${CMAKE_CURRENT_BINARY_DIR}/kept-copy-fixture")
file(REMOVE_RECURSE "${root}")
file(WRITE "${root}/names/aa" "same content")
file(WRITE "${root}/names/z" "same content")

# Danish puts "aa" after "z". The locale is read from the environment, also
# where the system has no such locale installed.
foreach(lang C C.UTF-8 da_DK.UTF-8 da_DK)
  expect_run(0 ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_MESSAGES --unset=LC_COLLATE
    LANG=${lang} ${CLI} find "${root}/names")
  expect_equal("${OUT}" "${root}/names/z\n" "find under LANG=${lang}")
endforeach()

# The same two folders, one given by its full path and the other relative
# to where the program runs, then the other way round.
file(WRITE "${root}/T/a/f" "same content")
file(WRITE "${root}/T/b/f" "same content")
foreach(given "${root}/T/a;T/b" "T/a;${root}/T/b")
  list(GET given 1 b)
  execute_process(COMMAND ${CLI} find ${given} WORKING_DIRECTORY "${root}"
    RESULT_VARIABLE status OUTPUT_VARIABLE OUT ERROR_VARIABLE ERR)
  expect_equal("${status}" "0" "exit status of find ${given}")
  expect_equal("${OUT}" "${b}/f\n" "find ${given}")
endforeach()

file(REMOVE_RECURSE "${root}")
