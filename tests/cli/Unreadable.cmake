# SPDX-License-Identifier: GPL-3.0-or-later
# Folders and files that cannot be read are named with the reason, the rest
# is searched, and the exit status is 3. Permissions bind only an ordinary
# user: as root the program runs as nobody.
# Called by CTest with -DCLI=<path of dupsweep-cli>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)

# nobody keeps its content index where it may write, as in its own cache.
as_ordinary_user(as_user skip "${CMAKE_CURRENT_BINARY_DIR}/cli-unreadable-cache")
if(skip)
  message(STATUS "skipped: ${skip}")
  return()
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
