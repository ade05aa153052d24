# SPDX-License-Identifier: GPL-3.0-or-later
# dupsweep-cli.exe find -r under Wine, over a folder holding a copy in a
# subfolder, a read-only copy and a hidden copy (Wine shows names that begin
# with a dot as hidden): the first two are listed, in the case-blind order,
# with Windows paths, and the hidden one is left out.
# Run with -DCLI=<dupsweep-cli.exe> -DWORK=<scratch folder>.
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
string(REPLACE "\r" "" out "${out}")
set(expected "${windows_root}\\readonly.txt\n${windows_root}\\Sub\\Copy.txt\n")
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "find -r gave status ${status}\n[${out}]\nnot\n[${expected}]\nstderr: ${err}")
endif()
if(NOT err MATCHES "All scan files=4 ")
  message(FATAL_ERROR "the hidden copy was scanned: ${err}")
endif()
