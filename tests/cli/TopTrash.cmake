# SPDX-License-Identifier: GPL-3.0-or-later
# --action trash for copies on a file system other than the home's: the
# Btrfs file system that the test command mounts (tests/CMakeLists.txt).
# The copy goes into that file system's own trash in its top folder, never
# across file systems: .Trash/UID when .Trash is a real, sticky folder, else
# .Trash-UID, and never through a .Trash that is a link.
# Called by CTest with -DCLI=<path of dupsweep-cli> -DCLONING=<the mount's folder>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/support/Cloning.cmake)
require_cloning_mount()
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)

# The home, and its trash, on the file system the build is on.
set(home "${BINARY_DIR}/top-trash-home")
set(root "${mnt}/cli-top-trash")
function(fresh_tree)
  file(REMOVE_RECURSE "${root}" "${home}" "${mnt}/.Trash" "${mnt}/.Trash-${uid}"
    "${mnt}/elsewhere")
  file(MAKE_DIRECTORY "${home}/data")
  file(WRITE "${root}/a.txt" "the same bytes")
  file(WRITE "${root}/b copy.txt" "the same bytes")
endfunction()
set(run ${CMAKE_COMMAND} -E env HOME=${home} XDG_DATA_HOME=${home}/data ${CLI})

# Where each case should put the copy; the case's setup comes first.
foreach(case own link not-sticky sticky)
  fresh_tree()
  set(trash "${mnt}/.Trash-${uid}")
  if(case STREQUAL "link")
    # A .Trash that leads elsewhere is not the file system's trash.
    file(MAKE_DIRECTORY "${mnt}/elsewhere/${uid}")
    file(CREATE_LINK "${mnt}/elsewhere" "${mnt}/.Trash" SYMBOLIC)
  elseif(case STREQUAL "not-sticky")
    # Without the sticky bit, users could remove each other's: not used.
    file(MAKE_DIRECTORY "${mnt}/.Trash/${uid}")
    execute_process(COMMAND chmod 0777 "${mnt}/.Trash")
  elseif(case STREQUAL "sticky")
    file(MAKE_DIRECTORY "${mnt}/.Trash")
    execute_process(COMMAND chmod 1777 "${mnt}/.Trash")
    set(trash "${mnt}/.Trash/${uid}")
  endif()

  expect_run(0 ${run} delete --action trash "${root}")
  expect_equal("${OUT}" "${root}/b copy.txt\n" "${case}: the copy, on stdout")
  expect_contains("${ERR}" "dupsweep-cli: trashed ${root}/b copy.txt\n" "${case}: trashed")
  if(EXISTS "${root}/b copy.txt" OR NOT EXISTS "${root}/a.txt")
    message(FATAL_ERROR "${case}: the copy is still there, or the original is gone")
  endif()
  file(READ "${trash}/files/b copy.txt" moved)
  expect_equal("${moved}" "the same bytes" "${case}: the copy in ${trash}/files")
  file(READ "${trash}/info/b copy.txt.trashinfo" info)
  string(REPLACE " " "%20" encoded "${root}/b copy.txt")
  if(NOT info MATCHES "^\\[Trash Info\\]\nPath=${encoded}\nDeletionDate=[0-9]+-[0-9]+-[0-9]+T[0-9]+:[0-9]+:[0-9]+\nX-Dupsweep-Trashed=true\n$")
    message(FATAL_ERROR "${case}: the info file reads\n${info}")
  endif()
  file(GLOB_RECURSE in_home "${home}/*")
  expect_equal("${in_home}" "" "${case}: nothing in the home's trash")
  file(GLOB_RECURSE elsewhere "${mnt}/elsewhere/*")
  expect_equal("${elsewhere}" "" "${case}: nothing through the link")
  if(NOT case STREQUAL "sticky" AND EXISTS "${mnt}/.Trash/${uid}")
    file(GLOB_RECURSE shared "${mnt}/.Trash/${uid}/*")
    expect_equal("${shared}" "" "${case}: nothing in a .Trash that is not the trash")
  endif()
endforeach()

file(REMOVE_RECURSE "${root}" "${home}" "${mnt}/.Trash" "${mnt}/.Trash-${uid}" "${mnt}/elsewhere")
