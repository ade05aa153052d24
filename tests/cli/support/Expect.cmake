# SPDX-License-Identifier: GPL-3.0-or-later
# Checks shared by the command-line test scripts.

# Runs a command; fails unless it ends with the expected status. Leaves its
# stdout in OUT and its stderr in ERR.
function(expect_run expected_status)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "${ARGN}: exit ${status}, expected ${expected_status}\nstdout: ${out}\nstderr: ${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

function(expect_equal actual expected what)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}:\n  got      [${actual}]\n  expected [${expected}]")
  endif()
endfunction()

function(expect_contains text part what)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: [${part}] not in [${text}]")
  endif()
endfunction()

# The long options that `dupsweep-cli COMMAND --help` names (COMMAND may be
# empty), each once, in `var`.
function(help_options command var)
  expect_run(0 ${CLI} ${command} --help)
  string(REGEX MATCHALL "--[a-z0-9-]+" options "${OUT}")
  list(REMOVE_DUPLICATES options)
  set(${var} "${options}" PARENT_SCOPE)
endfunction()
