# SPDX-License-Identifier: GPL-3.0-or-later
# --action: what delete does to each listed copy, said on stderr beside the
# paths on stdout, and counted after the summary.
# Called by CTest with -DCLI=<path of dupsweep-cli>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)

set(root "${CMAKE_CURRENT_BINARY_DIR}/cli-actions-fixture")

function(make_tree)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/tree/a.txt" "content")
  file(WRITE "${root}/tree/b.txt" "content")
  file(WRITE "${root}/tree/sub/c.txt" "content")
  file(WRITE "${root}/tree/odd.txt" "content")
  file(CHMOD "${root}/tree/a.txt" "${root}/tree/b.txt" "${root}/tree/sub/c.txt"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
  # Writable by its group too: a link would take that right away.
  file(CHMOD "${root}/tree/odd.txt" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE)
endfunction()

function(inode_of var path)
  execute_process(COMMAND stat -c %i "${path}" OUTPUT_VARIABLE inode OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${var} "${inode}" PARENT_SCOPE)
endfunction()

set(summary "All scan files=4 All scan files size =28 All test=4 Dubl- 3 Size dubl= 21\n")

# hardlink: every copy a name of the kept file, but the one whose rights
# differ; find then lists only that one, and the space freed is counted.
make_tree()
expect_run(0 ${CLI} delete -r --action hardlink "${root}/tree")
expect_equal("${OUT}" "${root}/tree/b.txt\n${root}/tree/sub/c.txt\n" "linked, on stdout")
string(CONCAT said "dupsweep-cli: linked ${root}/tree/b.txt\n"
"dupsweep-cli: kept ${root}/tree/odd.txt: not linked: its owner, group or permissions differ from those of the copy it duplicates, and a link would change who may do what\n"
"dupsweep-cli: linked ${root}/tree/sub/c.txt\n${summary}"
"dupsweep-cli: linked 2 listed files, 14 bytes freed\n")
expect_equal("${ERR}" "${said}" "what was done, on stderr")
inode_of(a "${root}/tree/a.txt")
foreach(name "b.txt" "sub/c.txt")
  inode_of(linked "${root}/tree/${name}")
  expect_equal("${linked}" "${a}" "${name} is a name of a.txt")
  file(READ "${root}/tree/${name}" read_back)
  expect_equal("${read_back}" "content" "${name} still reads the same")
endforeach()
expect_run(0 ${CLI} find -r "${root}/tree")
expect_equal("${OUT}" "${root}/tree/odd.txt\n" "links are one file: only the copy kept is listed")

# The options file's action is taken when --action is not given, and
# --action wins over it.
make_tree()
file(WRITE "${root}/Options.txt" "action=hardlink\r\n")
expect_run(0 ${CLI} delete --action delete --options-file "${root}/Options.txt" "${root}/tree")
expect_equal("${ERR}" "All scan files=3 All scan files size =21 All test=3 Dubl- 2 Size dubl= 14\n"
  "--action delete: deletion says nothing more")
expect_equal("${OUT}" "${root}/tree/b.txt\n${root}/tree/odd.txt\n" "--action delete wins")
make_tree()
file(WRITE "${root}/Options.txt" "action=hardlink\r\n")
expect_run(0 ${CLI} delete --options-file "${root}/Options.txt" "${root}/tree")
expect_equal("${OUT}" "${root}/tree/b.txt\n" "the file's action")
expect_contains("${ERR}" "dupsweep-cli: linked ${root}/tree/b.txt\n" "the file's action, said")

# trash: into the user's trash (here one of the test's own), each file with
# its info file; the copy whose rights differ goes too, rights do not matter
# there.
make_tree()
set(trash "${root}/data/Trash")
expect_run(0 ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${root}/data
  ${CLI} delete -r --action trash "${root}/tree")
expect_equal("${OUT}" "${root}/tree/b.txt\n${root}/tree/odd.txt\n${root}/tree/sub/c.txt\n" "trashed, on stdout")
expect_contains("${ERR}" "dupsweep-cli: trashed ${root}/tree/sub/c.txt\n${summary}"
  "what was done, on stderr")
expect_contains("${ERR}" "dupsweep-cli: trashed 3 listed files, 21 bytes moved to the trash\n" "counted")
file(GLOB trashed RELATIVE "${trash}/files" "${trash}/files/*")
list(SORT trashed)
expect_equal("${trashed}" "b.txt;c.txt;odd.txt" "in the trash")
file(READ "${trash}/info/c.txt.trashinfo" info)
expect_contains("${info}" "[Trash Info]\nPath=${root}/tree/sub/c.txt\nDeletionDate=" "the info file")

file(REMOVE_RECURSE "${root}")
