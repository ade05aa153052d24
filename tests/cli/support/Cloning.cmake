# SPDX-License-Identifier: GPL-3.0-or-later
# For the scripts that need the Btrfs file system the test command mounts
# (tests/CMakeLists.txt) at ${CLONING}/mnt: sets `mnt`, or says why the
# test is skipped and ends the calling script.
macro(require_cloning_mount)
  set(mnt "${CLONING}/mnt")
  execute_process(COMMAND stat -f -c %T "${mnt}"
    OUTPUT_VARIABLE cloning_type OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT cloning_type STREQUAL "btrfs")
    set(cloning_why "no Btrfs file system mounted at ${mnt}")
    if(EXISTS "${CLONING}/why")
      file(READ "${CLONING}/why" cloning_why)
    endif()
    message(STATUS "skipped: ${cloning_why}")
    return()
  endif()
endmacro()
