# SPDX-License-Identifier: GPL-3.0-or-later
# Every run keeps the same copy of a group, whatever the locale: two runs
# that kept different copies could each delete the one the other kept.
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

file(REMOVE_RECURSE "${root}")
