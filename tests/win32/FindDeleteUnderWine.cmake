# SPDX-License-Identifier: GPL-3.0-or-later
# dupsweep-cli.exe find -r under Wine, over a folder holding a copy in a
# subfolder, a read-only copy and a hidden copy (Wine shows names that begin
# with a dot as hidden): the first two are listed, in the case-blind order,
# with Windows paths, and the hidden one is left out. Then delete -r over the
# same folder removes the plain copy and keeps the read-only and the hidden one.
# Run with -DCLI=<dupsweep-cli.exe> -DWORK=<scratch folder>.
include(${CMAKE_CURRENT_LIST_DIR}/../cli/support/Expect.cmake)
file(REMOVE_RECURSE ${WORK})
set(root ${WORK}/root)
file(MAKE_DIRECTORY ${root}/Sub)
foreach(name Orig.txt Sub/Copy.txt readonly.txt .hidden.txt)
  file(WRITE ${root}/${name} "the same bytes\n")
endforeach()
file(WRITE ${root}/other.txt "other bytes, same size\n")
file(CHMOD ${root}/readonly.txt PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)

string(REPLACE "/" "\\" windows_root "Z:${root}")
execute_process(COMMAND wine ${CLI} find -r ${windows_root}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
expect_no_heap_warning("${err}" "dupsweep-cli.exe")
string(REPLACE "\r" "" out "${out}")
set(expected "${windows_root}\\readonly.txt\n${windows_root}\\Sub\\Copy.txt\n")
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "find -r gave status ${status}\n[${out}]\nnot\n[${expected}]\nstderr: ${err}")
endif()
if(NOT err MATCHES "All scan files=4 ")
  message(FATAL_ERROR "the hidden copy was scanned: ${err}")
endif()

# A folder written with forward slashes, as Wine also takes it, is a folder,
# not a Windows-style option.
execute_process(COMMAND wine ${CLI} find ${root}/Sub ${root}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
expect_no_heap_warning("${err}" "dupsweep-cli.exe")
if(NOT status EQUAL 0 OR NOT err MATCHES "All scan files=4 ")
  message(FATAL_ERROR "find ${root}/Sub ${root} gave status ${status}\nstderr: ${err}")
endif()

execute_process(COMMAND wine ${CLI} delete -r ${windows_root}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
expect_no_heap_warning("${err}" "dupsweep-cli.exe")
string(REPLACE "\r" "" out "${out}")
string(REPLACE "\r" "" err "${err}")
set(expected_kept "dupsweep-cli: kept ${windows_root}\\readonly.txt: read-only\n")
string(FIND "${err}" "${expected_kept}All scan files=4 " kept_at)
if(NOT status EQUAL 0 OR NOT out STREQUAL "${windows_root}\\Sub\\Copy.txt\n" OR NOT kept_at EQUAL 0)
  message(FATAL_ERROR "delete -r gave status ${status}\n[${out}]\nstderr: [${err}]")
endif()
foreach(name Orig.txt readonly.txt .hidden.txt other.txt)
  if(NOT EXISTS ${root}/${name})
    message(FATAL_ERROR "delete -r removed ${name}")
  endif()
endforeach()
if(EXISTS ${root}/Sub/Copy.txt)
  message(FATAL_ERROR "delete -r left the plain copy")
endif()
