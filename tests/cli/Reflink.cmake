# SPDX-License-Identifier: GPL-3.0-or-later
# --action reflink on a real Btrfs file system, which the test command mounts
# (tests/CMakeLists.txt): each copy becomes a file of its own, with its owner,
# group, permissions and times, whose blocks are those of the file it
# duplicates.
# Called by CTest with -DCLI=<path of dupsweep-cli> -DCLONING=<the mount's folder>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/support/Cloning.cmake)
require_cloning_mount()

set(root "${mnt}/cli-reflink")
file(REMOVE_RECURSE "${root}")
# 1 MiB: more than Btrfs keeps inline, where no block is shared.
string(REPEAT "0123456789abcdef" 65536 content)
foreach(name "a.txt" "b.txt" "sub/c.txt")
  file(WRITE "${root}/tree/${name}" "${content}")
endforeach()

# One owner (the search lists copies against files of their own owner), but
# each copy with a group, permissions and times of its own, none of them
# those of the run (root) or of the kept file.
function(set_attributes path owner mode mtime atime)
  execute_process(COMMAND chown ${owner} "${path}")
  execute_process(COMMAND chmod ${mode} "${path}")
  execute_process(COMMAND touch -m -d "${mtime}" "${path}")
  execute_process(COMMAND touch -a -d "${atime}" "${path}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot set the attributes of ${path}")
  endif()
endfunction()
set_attributes("${root}/tree/a.txt" 4321:4321 600 "2020-01-01 00:00:00" "2020-01-01 00:00:00")
set_attributes("${root}/tree/b.txt" 4321:4322 640
  "2001-02-03 04:05:06.123456789" "2011-12-13 14:15:16.987654321")
set_attributes("${root}/tree/sub/c.txt" 4321:4323 604
  "2002-03-04 05:06:07.5" "2012-01-02 03:04:05.25")

function(attributes_of var path)
  execute_process(COMMAND stat -c "%a %u %g %x %y" "${path}"
    OUTPUT_VARIABLE stat OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${var} "${stat}" PARENT_SCOPE)
endfunction()

function(inode_of var path)
  execute_process(COMMAND stat -c %i "${path}" OUTPUT_VARIABLE inode OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${var} "${inode}" PARENT_SCOPE)
endfunction()

# Where a file's first extent lies on the disk, and whether it is shared.
function(first_extent_of var path)
  execute_process(COMMAND filefrag -v "${path}" OUTPUT_VARIABLE map RESULT_VARIABLE failed)
  if(failed OR NOT map MATCHES "\n +0: +0\\.\\. +[0-9]+: +([0-9]+)\\.\\.[^\n]*")
    message(FATAL_ERROR "no extent map of ${path}:\n${map}")
  endif()
  set(extent "${CMAKE_MATCH_1}")
  if(CMAKE_MATCH_0 MATCHES "shared")
    string(APPEND extent " shared")
  endif()
  set(${var} "${extent}" PARENT_SCOPE)
endfunction()

foreach(name "b.txt" "sub/c.txt")
  attributes_of(before_${name} "${root}/tree/${name}")
  inode_of(inode_${name} "${root}/tree/${name}")
endforeach()

expect_run(0 ${CLI} delete -r --action reflink "${root}/tree")
expect_equal("${OUT}" "${root}/tree/b.txt\n${root}/tree/sub/c.txt\n" "cloned, on stdout")
string(CONCAT said "dupsweep-cli: cloned ${root}/tree/b.txt\n"
  "dupsweep-cli: cloned ${root}/tree/sub/c.txt\n"
  "All scan files=3 All scan files size =3 145 728 All test=3 Dubl- 2 Size dubl= 2 097 152\n"
  "dupsweep-cli: cloned 2 listed files, 2097152 bytes freed\n")
expect_equal("${ERR}" "${said}" "what was done, on stderr")

inode_of(kept "${root}/tree/a.txt")
first_extent_of(kept_extent "${root}/tree/a.txt")
foreach(name "b.txt" "sub/c.txt")
  set(path "${root}/tree/${name}")
  inode_of(inode "${path}")
  if(inode STREQUAL kept OR inode STREQUAL inode_${name})
    message(FATAL_ERROR "${name} is not a file of its own: inode ${inode}")
  endif()
  attributes_of(after "${path}")
  expect_equal("${after}" "${before_${name}}" "${name} keeps its permissions, owner, group and times")
  file(READ "${path}" read_back)
  if(NOT read_back STREQUAL content)
    message(FATAL_ERROR "${name} no longer reads the same")
  endif()
  first_extent_of(extent "${path}")
  expect_equal("${extent}" "${kept_extent}" "${name} lies in the blocks of a.txt")
endforeach()
if(NOT kept_extent MATCHES " shared$")
  message(FATAL_ERROR "a.txt's blocks are not shared: ${kept_extent}")
endif()
file(GLOB left RELATIVE "${root}/tree" "${root}/tree/.*" "${root}/tree/sub/.*")
expect_equal("${left}" "" "no private name left behind")

# The clones are files of their own: find lists them again as copies.
expect_run(0 ${CLI} find -r "${root}/tree")
expect_equal("${OUT}" "${root}/tree/b.txt\n${root}/tree/sub/c.txt\n" "clones are files of their own")

file(REMOVE_RECURSE "${root}")
