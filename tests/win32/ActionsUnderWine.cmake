# SPDX-License-Identifier: GPL-3.0-or-later
# delete --action hardlink and --action trash as a Windows user runs them,
# under Wine: every original stays, each copy becomes a name of its
# original or is kept with its reason, and find then lists only the copies
# kept. Wine's Recycle Bin cannot be reached (its file operation is a
# stub): every copy stays, untouched, with that reason.
# Run with -DCLI=<dupsweep-cli.exe> -DWORK=<scratch folder>.
set(WINE wine)
include(${CMAKE_CURRENT_LIST_DIR}/../cli/support/Expect.cmake)

function(make_tree root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/a.txt" "content")
  file(WRITE "${root}/b.txt" "content")
  file(WRITE "${root}/Sub/c.txt" "content")
  # Writable by everyone: a link would give or take that right.
  file(WRITE "${root}/open.txt" "content")
  file(CHMOD "${root}/open.txt" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ WORLD_WRITE)
endfunction()

function(inode_of var path)
  execute_process(COMMAND stat -c %i "${path}" OUTPUT_VARIABLE inode OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${var} "${inode}" PARENT_SCOPE)
endfunction()

function(expect_nothing_aside root)
  file(GLOB_RECURSE aside "${root}/.dupsweep-removing-*")
  expect_equal("${aside}" "" "no copy is left under a private name")
endfunction()

set(summary "All scan files=4 All scan files size =28 All test=4 Dubl- 3 Size dubl= 21\n")

set(root "${WORK}/links")
make_tree("${root}")
expect_run(0 ${CLI} delete -r --action hardlink "${root}")
expect_equal("${OUT}" "${root}/b.txt\n${root}/Sub/c.txt\n" "linked, on stdout")
string(CONCAT said "dupsweep-cli: linked ${root}/b.txt\n"
"dupsweep-cli: kept ${root}/open.txt: not linked: its owner, group or permissions differ from those of the copy it duplicates, and a link would change who may do what\n"
"dupsweep-cli: linked ${root}/Sub/c.txt\n${summary}"
"dupsweep-cli: linked 2 listed files, 14 bytes freed\n")
expect_equal("${ERR}" "${said}" "what was done, on stderr")
inode_of(original "${root}/a.txt")
foreach(name "b.txt" "Sub/c.txt")
  inode_of(linked "${root}/${name}")
  expect_equal("${linked}" "${original}" "${name} is a name of a.txt")
  file(READ "${root}/${name}" read_back)
  expect_equal("${read_back}" "content" "${name} still reads the same")
endforeach()
expect_nothing_aside("${root}")
expect_run(0 ${CLI} find -r "${root}")
expect_equal("${OUT}" "${root}/open.txt\n" "links are one file: only the copy kept is listed")

set(root "${WORK}/trash")
make_tree("${root}")
expect_run(0 ${CLI} delete -r --action trash "${root}")
expect_equal("${OUT}" "" "nothing trashed")
set(why "not trashed: no trash to take it: the system's file operations cannot move files to the Recycle Bin here (Not implemented, 0x80004001)")
string(CONCAT said "dupsweep-cli: kept ${root}/b.txt: ${why}\n"
"dupsweep-cli: kept ${root}/open.txt: ${why}\n"
"dupsweep-cli: kept ${root}/Sub/c.txt: ${why}\n${summary}"
"dupsweep-cli: trashed 0 listed files, 0 bytes moved to the trash\n")
expect_equal("${ERR}" "${said}" "each copy kept with the reason")
foreach(name "a.txt" "b.txt" "Sub/c.txt" "open.txt")
  file(READ "${root}/${name}" read_back)
  expect_equal("${read_back}" "content" "${name} is untouched")
endforeach()
expect_nothing_aside("${root}")
file(REMOVE_RECURSE "${WORK}")
