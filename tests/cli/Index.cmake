# SPDX-License-Identifier: GPL-3.0-or-later
# The content index as the command line uses it: made private to its user
# where --index says, none with --no-index, and a damaged one told of once,
# set aside and made anew while the list stays what it would be without.
# Called by CTest with -DCLI=<path of dupsweep-cli>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)

set(root "${CMAKE_CURRENT_BINARY_DIR}/cli-index-fixture")
file(REMOVE_RECURSE "${root}")
file(WRITE "${root}/tree/a" "same")
file(WRITE "${root}/tree/b" "same")
file(WRITE "${root}/tree/c" "diff")
set(summary "All scan files=3 All scan files size =12 All test=3 Dubl- 1 Size dubl= 4\n")

expect_run(0 ${CLI} find --index "${root}/cache/index.sqlite" "${root}/tree")
expect_equal("${OUT}" "${root}/tree/b\n" "listed with an index")
expect_equal("${ERR}" "${summary}" "an index says nothing while it works")
execute_process(COMMAND stat -c %a "${root}/cache/index.sqlite" OUTPUT_VARIABLE mode
  OUTPUT_STRIP_TRAILING_WHITESPACE)
expect_equal("${mode}" "600" "the index is its user's alone")

file(WRITE "${root}/garbage.sqlite" "no index of ours, nor any SQLite file at all, but long enough")
expect_run(0 ${CLI} find --index "${root}/garbage.sqlite" "${root}/tree")
expect_equal("${OUT}" "${root}/tree/b\n" "listed with a damaged index")
expect_equal("${ERR}" "dupsweep-cli: content index ${root}/garbage.sqlite is damaged: set aside as ${root}/garbage.sqlite.damaged; a new one is made\n${summary}"
  "a damaged index is told of once")
expect_run(0 ${CLI} find --index "${root}/garbage.sqlite" "${root}/tree")
expect_equal("${ERR}" "${summary}" "the index made anew works")

expect_run(0 ${CLI} find --no-index "${root}/tree")
expect_equal("${OUT}" "${root}/tree/b\n" "listed without an index")

expect_run(2 ${CLI} find --no-index --index "${root}/cache/index.sqlite" "${root}/tree")
expect_contains("${ERR}" "--index and --no-index do not go together" "an index and none at once is bad usage")

# A read-only index is read and left as it is. Permissions bind only an
# ordinary user: as root the program runs as nobody.
as_ordinary_user(as_user skip)
if(skip)
  message(STATUS "read-only index skipped: ${skip}")
  return()
endif()
set(shared "${root}/shared")
file(MAKE_DIRECTORY "${shared}")
file(CHMOD "${shared}" "${root}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_WRITE GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
expect_run(0 ${as_user} ${CLI} find --index "${shared}/index.sqlite" "${root}/tree")
file(CHMOD "${shared}/index.sqlite" PERMISSIONS OWNER_READ)
expect_run(0 ${as_user} ${CLI} find --index "${shared}/index.sqlite" "${root}/tree")
expect_equal("${OUT}" "${root}/tree/b\n" "listed with a read-only index")
expect_equal("${ERR}" "dupsweep-cli: content index ${shared}/index.sqlite is read-only: used without being brought up to date\n${summary}"
  "a read-only index is told of once")
