# SPDX-License-Identifier: GPL-3.0-or-later
# Runs dupsweep-cli as a user would and checks its output and exit status.
# Called by CTest with -DCLI=<path of dupsweep-cli>.

include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)
if(UNDER_WINE)
  set(no_such_file "File not found")
else()
  set(no_such_file "No such file or directory")
endif()

set(root "${CMAKE_CURRENT_BINARY_DIR}/cli-fixture")
file(REMOVE_RECURSE "${root}")
file(WRITE "${root}/a.txt" "same content")
file(WRITE "${root}/sub/b.txt" "same content")
file(WRITE "${root}/sub/c.dat" "same content")
file(WRITE "${root}/d.txt" "other conten")

# Usage errors: exit 2 with a one-line hint.
expect_run(2 ${CLI})
expect_contains("${ERR}" "name a command: find, delete or watch" "hint for no command")
expect_run(2 ${CLI} find)
expect_contains("${ERR}" "--help" "hint for a missing folder")
expect_run(2 ${CLI} find --no-such-option "${root}")
expect_run(2 ${CLI} frobnicate "${root}")
expect_contains("${ERR}" "unknown command 'frobnicate': the commands are find, delete and watch"
  "hint for an unknown command")
# An empty FOLDER is refused before any search. Called directly: a function's
# arguments would lose the empty one.
cli_argument(root_argument "${root}")
cli_argument(sub_argument "${root}/sub")
execute_process(COMMAND ${CLI} find "" "${root_argument}" "${sub_argument}"
  RESULT_VARIABLE status OUTPUT_VARIABLE OUT ERROR_VARIABLE ERR)
expect_equal("${status}" "2" "exit status for an empty FOLDER")
expect_equal("${OUT}" "" "listed for an empty FOLDER")
expect_contains("${ERR}" "an empty FOLDER would mean the root folder" "hint for an empty FOLDER")
# On Windows a bare drive is its current folder, not its root: refused, with
# both ways of saying what was meant.
if(UNDER_WINE)
  expect_run(2 ${CLI} delete -r Z:)
  # In the Linux form that expect_run gives: "Z:\" reads "/".
  expect_contains("${ERR}" "Z: alone names no one folder: / for the root, Z:. for its current folder"
    "hint for a bare drive")
endif()
expect_run(0 ${CLI} --help)
# Each system's way to stop a run, and where its manual is.
if(UNDER_WINE)
  expect_contains("${OUT}" "ends on Ctrl+C, Ctrl+Break or closing the console" "how to stop watch")
  expect_contains("${OUT}" "More in README.md beside dupsweep-cli.exe." "where the manual is")
else()
  expect_contains("${OUT}" "ends on SIGINT, SIGTERM or SIGHUP" "how to stop watch")
  expect_contains("${OUT}" "More in dupsweep-cli(1)." "where the manual is")
endif()
expect_run(0 ${CLI} find --help)
expect_run(0 ${CLI} --version)

# Without -r only the top folder counts.
expect_run(0 ${CLI} find "${root}")
expect_equal("${OUT}" "" "find without -r")
expect_equal("${ERR}" "All scan files=2 All scan files size =24 All test=2 Dubl- 0 Size dubl= 0\n" "summary")

expect_run(0 ${CLI} find -r "${root}")
expect_equal("${OUT}" "${root}/sub/b.txt\n${root}/sub/c.dat\n" "find -r")

expect_run(0 ${CLI} find -r -m "*.txt" "${root}")
expect_equal("${OUT}" "${root}/sub/b.txt\n" "find -r -m *.txt")

expect_run(0 ${CLI} find -r --progress -m "*.dat" -m "*.TXT" "${root}")
string(REGEX MATCHALL "[^\n]*\n" lines "${ERR}")
list(GET lines 0 first)
expect_equal("${first}" "dir ${root}/\n" "first progress line")
list(GET lines 1 second)
expect_equal("${second}" "Scan =1  ${root}/sub/c.dat\n" "second progress line")
list(GET lines -1 last)
expect_equal("${last}" "All scan files=4 All scan files size =48 All test=4 Dubl- 2 Size dubl= 24\n" "last line")

# A missing folder is named with the reason (as the system words it), the rest is searched, and the
# exit status says that something could not be read.
expect_run(3 ${CLI} find -r "${root}/missing" "${root}")
expect_equal("${OUT}" "${root}/sub/b.txt\n${root}/sub/c.dat\n" "the rest is searched")
expect_equal("${ERR}" "dupsweep-cli: cannot read folder ${root}/missing: ${no_such_file}\nAll scan files=4 All scan files size =48 All test=4 Dubl- 2 Size dubl= 24\n" "missing folder")

# find --json: a path decodes to itself, the Windows one with its single
# backslashes. Run directly: the Linux form of expect_run would change the
# JSON text.
set(sep "/")
if(UNDER_WINE)
  set(sep "\\")
endif()
execute_process(COMMAND ${CLI} find -r --json "${root_argument}"
  RESULT_VARIABLE status OUTPUT_VARIABLE json ERROR_VARIABLE err)
expect_equal("${status}" "0" "exit status of find --json")
string(JSON kept GET "${json}" groups 0 kept)
expect_equal("${kept}" "${root_argument}${sep}a.txt" "the kept path decoded")
string(JSON listed GET "${json}" groups 0 listed 0)
expect_equal("${listed}" "${root_argument}${sep}sub${sep}b.txt" "a listed path decoded")

# One folder under three texts: each copy is listed once.
expect_run(0 ${CLI} find "${root}/sub" "${root}/sub/." "${root}/sub//")
expect_equal("${OUT}" "${root}/sub/./c.dat\n" "one folder under three texts")

file(REMOVE_RECURSE "${root}")
