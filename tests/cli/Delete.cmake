# SPDX-License-Identifier: GPL-3.0-or-later
# delete, the folder and mask files, and what watch refuses before it starts.
# Called by CTest with -DCLI=<path of dupsweep-cli>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)
if(UNDER_WINE)
  set(no_such_file "File not found")
else()
  set(no_such_file "No such file or directory")
endif()

set(root "${CMAKE_CURRENT_BINARY_DIR}/cli-delete-fixture")
set(summary_3_of_6 "All scan files=6 All scan files size =42 All test=6 Dubl- 3 Size dubl= 21\n")

function(make_tree)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/tree/A.txt" "content")
  file(WRITE "${root}/tree/b.txt" "content")
  file(WRITE "${root}/tree/sub/C.dat" "content")
  file(WRITE "${root}/tree/sub/d.txt" "third 1")
  file(WRITE "${root}/tree/e.dat" "other 1")
  file(WRITE "${root}/tree/f.dat" "other 1")
endfunction()

# Every listed copy goes, the first of each content stays.
make_tree()
expect_run(0 ${CLI} delete -r "${root}/tree")
expect_equal("${OUT}" "${root}/tree/b.txt\n${root}/tree/f.dat\n${root}/tree/sub/C.dat\n" "deleted")
expect_equal("${ERR}" "${summary_3_of_6}" "summary")
file(GLOB_RECURSE left RELATIVE "${root}/tree" "${root}/tree/*")
list(SORT left)
expect_equal("${left}" "A.txt;e.dat;sub/d.txt" "files left")

# A read-only copy is kept and named on stderr before the summary.
make_tree()
file(CHMOD "${root}/tree/b.txt" PERMISSIONS OWNER_READ GROUP_READ)
cli_argument(tree "${root}/tree")
execute_process(COMMAND ${CLI} delete -r -0 "${tree}"
  OUTPUT_FILE "${root}/out" ERROR_VARIABLE err RESULT_VARIABLE status)
linux_form(err "${err}")
expect_equal("${status}" "0" "exit status")
file(READ "${root}/out" got HEX)
# The paths as the program prints them, in its own system's form.
cli_argument(f "${root}/tree/f.dat")
cli_argument(c "${root}/tree/sub/C.dat")
string(HEX "${f}" f)
string(HEX "${c}" c)
expect_equal("${got}" "${f}00${c}00" "deleted, NUL-ended")
expect_equal("${err}" "dupsweep-cli: kept ${root}/tree/b.txt: read-only\n${summary_3_of_6}" "kept")
if(NOT EXISTS "${root}/tree/b.txt")
  message(FATAL_ERROR "the read-only copy was deleted")
endif()

# Folders and masks from files, read like dir.txt and Mask.txt, after the
# arguments and -m masks.
make_tree()
cli_argument(tree "${root}/tree")
cli_argument(sub "${root}/tree/sub")
file(WRITE "${root}/folders" "${tree}\n${sub}")
file(WRITE "${root}/masks" "*.dat\r\n")
expect_run(0 ${CLI} find --folders-file "${root}/folders" -m "*.txt" --masks-file "${root}/masks")
expect_equal("${OUT}" "${root}/tree/b.txt\n${root}/tree/f.dat\n${root}/tree/sub/C.dat\n" "from files")
file(WRITE "${root}/folders" "")
expect_run(0 ${CLI} find "${root}/tree" --folders-file "${root}/folders")
expect_equal("${ERR}" "All scan files=4 All scan files size =28 All test=4 Dubl- 2 Size dubl= 14\n" "empty folders file adds nothing")
expect_run(0 ${CLI} delete --folders-file "${root}/folders")
expect_equal("${ERR}" "All scan files=0 All scan files size =0 All test=0 Dubl- 0 Size dubl= 0\n" "zero folders")
expect_run(1 ${CLI} delete --folders-file "${root}/missing")
expect_equal("${ERR}" "dupsweep-cli: Cannot open file \"${root}/missing\". ${no_such_file}\n" "missing folders file")
expect_run(1 ${CLI} find "${root}/tree" --masks-file "${root}/missing")

# Bad usage: no folder at all, minutes that are no whole number or bring no pass.
expect_run(2 ${CLI} delete)
expect_contains("${ERR}" "--help" "hint")
expect_run(2 ${CLI} watch "${root}/tree")
foreach(minutes "abc" "5 " "0" "-1" "35791395")
  expect_run(2 ${CLI} watch --minutes "${minutes}" "${root}/tree")
endforeach()
expect_run(2 ${CLI} watch --minutes "abc" "${root}/tree")
expect_contains("${ERR}" "'abc' is not a valid integer value" "minutes message")
# The tests' short minute: out of range is refused, never an overflow.
foreach(minute_ms "0" "-5" "60001" "9223372036854775807" "99999999999999999999")
  expect_run(2 ${CLI} watch --minutes 1 --minute-ms "${minute_ms}" "${root}/tree")
endforeach()

file(REMOVE_RECURSE "${root}")

# Copies below a path longer than a path text can hold are found and deleted.
# Not under Wine: Wine itself reaches its files by Linux paths, and fails on
# those ("File name too long") before the program sees them.
if(UNDER_WINE)
  file(REMOVE_RECURSE "${root}")
  return()
endif()
file(REMOVE_RECURSE "${root}")
file(WRITE "${root}/deep/top" "same")
string(REPEAT "z" 200 name)
# perl walks down by relative names; a shell's cd keeps the whole path.
execute_process(COMMAND perl -e "chdir '${root}/deep' or exit 1; for (1..24) { mkdir '${name}'; chdir '${name}' or exit 1 } open(F, '>copy') or exit 1; print F 'same'; close F or exit 1"
  RESULT_VARIABLE status)
expect_equal("${status}" "0" "deep tree made")
expect_run(0 ${CLI} delete -r "${root}/deep")
expect_contains("${OUT}" "${name}/copy\n" "deep copy deleted")
expect_run(0 ${CLI} find -r "${root}/deep")
expect_equal("${ERR}" "All scan files=1 All scan files size =4 All test=0 Dubl- 0 Size dubl= 0\n" "deep copy gone")
execute_process(COMMAND rm -rf "${root}")
