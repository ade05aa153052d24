# SPDX-License-Identifier: GPL-3.0-or-later
# Folders and files that cannot be read are named with the reason, the rest
# is searched, and the exit status is 3. Permissions bind only an ordinary
# user: as root the program runs as nobody.
# Called by CTest with -DCLI=<path of dupsweep-cli>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(as_user "")
if(uid STREQUAL "0")
  find_program(RUNUSER runuser)
  if(NOT RUNUSER)
    message(STATUS "skipped: running as root without runuser to drop to an ordinary user")
    return()
  endif()
  # nobody keeps its content index where it may write, as in its own cache.
  set(nobody_cache "${CMAKE_CURRENT_BINARY_DIR}/cli-unreadable-cache")
  file(REMOVE_RECURSE "${nobody_cache}")
  file(MAKE_DIRECTORY "${nobody_cache}")
  file(CHMOD "${nobody_cache}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_WRITE GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
  set(as_user ${RUNUSER} -u nobody -- env XDG_CACHE_HOME=${nobody_cache})
  # nobody must reach the program and the fixture.
  execute_process(COMMAND ${as_user} test -x "${CLI}" RESULT_VARIABLE reachable)
  if(NOT reachable EQUAL 0)
    message(STATUS "skipped: nobody cannot run ${CLI}")
    return()
  endif()
endif()

set(root "${CMAKE_CURRENT_BINARY_DIR}/cli-unreadable-fixture")
file(REMOVE_RECURSE "${root}")
file(WRITE "${root}/a" "same")
file(WRITE "${root}/b" "same")
file(WRITE "${root}/locked/c" "same")
file(WRITE "${root}/secret" "same")
file(CHMOD "${root}/locked" PERMISSIONS OWNER_WRITE)
file(CHMOD "${root}/secret" PERMISSIONS OWNER_WRITE)

expect_run(3 ${as_user} ${CLI} find -r "${root}")
expect_equal("${OUT}" "${root}/b\n" "the rest is listed")
expect_equal("${ERR}" "dupsweep-cli: cannot read folder ${root}/locked: Permission denied
dupsweep-cli: cannot read file ${root}/secret: Permission denied
All scan files=3 All scan files size =12 All test=3 Dubl- 1 Size dubl= 4\n" "named on stderr")

# delete removes what it could decide and still says what it could not read.
expect_run(3 ${as_user} ${CLI} delete -r "${root}")
expect_equal("${OUT}" "" "nobody may not delete here")
expect_contains("${ERR}" "cannot read file ${root}/secret: Permission denied" "delete names it")

file(CHMOD "${root}/locked" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(REMOVE_RECURSE "${root}")
