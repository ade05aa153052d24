# SPDX-License-Identifier: GPL-3.0-or-later
# Run as root over a folder that other users write to: a user's copy of a
# file of root's is never deleted in its place, nor is root's file deleted
# for a user's planted guess, unless --across-owners asks for it.

include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
  message(STATUS "skipped: giving files to other users needs root")
  return()
endif()

set(root "${CMAKE_CURRENT_BINARY_DIR}/owners-fixture")
file(REMOVE_RECURSE "${root}")
file(WRITE "${root}/a_secret" "the secret")
file(CHMOD "${root}/a_secret" PERMISSIONS OWNER_READ OWNER_WRITE)
file(WRITE "${root}/b_guess" "the secret")
file(WRITE "${root}/c_copy" "the secret")
execute_process(COMMAND chown 1234:1234 "${root}/b_guess" RESULT_VARIABLE status)
expect_equal("${status}" "0" "chown of the guess")

expect_run(0 ${CLI} delete "${root}")
expect_equal("${OUT}" "${root}/c_copy\n" "deleted by owner")
expect_equal("${ERR}"
  "All scan files=3 All scan files size =30 All test=3 Dubl- 1 Size dubl= 10\n1 equal file not listed because its owner differs (--across-owners lists them)\n"
  "summary and the owner line")
foreach(name a_secret b_guess)
  if(NOT EXISTS "${root}/${name}")
    message(FATAL_ERROR "${name} was deleted")
  endif()
endforeach()

expect_run(0 ${CLI} find --across-owners "${root}")
expect_equal("${OUT}" "${root}/b_guess\n" "listed across owners")
