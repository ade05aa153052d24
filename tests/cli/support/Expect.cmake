# SPDX-License-Identifier: GPL-3.0-or-later
# Checks shared by the command-line test scripts.
#
# With -DWINE=<wine>, CLI is the Windows build and runs under Wine: absolute
# paths among its arguments go to it in the Windows form (Z:\...), and paths
# in what it prints come back in the Linux form, so that one script checks
# both builds. Where the two systems word a failure differently, a script asks
# UNDER_WINE.
if(WINE)
  set(UNDER_WINE TRUE)
  set(CLI ${WINE} ${CLI})
endif()

# The argument as the program under test takes it.
function(cli_argument var text)
  if(UNDER_WINE AND text MATCHES "^/")
    string(REPLACE "/" "\\" text "Z:${text}")
  endif()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# What the program printed, with the Windows build's paths and line ends in
# the Linux form.
function(linux_form var text)
  if(UNDER_WINE)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\\" "/" text "${text}")
    string(REPLACE "Z:/" "/" text "${text}")
  endif()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# Runs a command; fails unless it ends with the expected status. Leaves its
# stdout in OUT and its stderr in ERR.
function(expect_run expected_status)
  set(command)
  foreach(argument IN LISTS ARGN)
    cli_argument(argument "${argument}")
    list(APPEND command "${argument}")
  endforeach()
  execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # Once, on a loaded CI machine, Wine ended a run with status 1 before the
  # program had printed a word (this program says why whenever it fails), and
  # nothing here could make it happen again. Such a run is tried once more,
  # and said: the second run must pass every check on its own.
  if(UNDER_WINE AND NOT status EQUAL expected_status AND out STREQUAL "" AND err STREQUAL "")
    message(WARNING "${ARGN}: exit ${status} under Wine without a word printed: run again")
    execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  linux_form(out "${out}")
  linux_form(err "${err}")
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "${ARGN}: exit ${status}, expected ${expected_status}\nstdout: ${out}\nstderr: ${err}")
  endif()
  expect_no_heap_warning("${err}" "${ARGN}")
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

# Under Wine, run with warn+heap: a line of its heap checks is memory used
# after it was freed, also at a thread's end, where nothing else shows it.
function(expect_no_heap_warning err what)
  if(err MATCHES "warn:heap")
    message(FATAL_ERROR "${what}: Wine's heap checks found freed memory in use:\n${err}")
  endif()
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

# The words that run a program as an ordinary user, for permissions that bind
# only one: none for an ordinary user, runuser to nobody as root, with its
# content index kept in the folder CACHE when one is given (made writable for
# it). SKIP_VAR gets why that cannot be done, empty when it can.
function(as_ordinary_user prefix_var skip_var)
  set(${prefix_var} "" PARENT_SCOPE)
  set(${skip_var} "" PARENT_SCOPE)
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT uid STREQUAL "0")
    return()
  endif()
  find_program(RUNUSER runuser)
  if(NOT RUNUSER)
    set(${skip_var} "running as root without runuser to drop to an ordinary user" PARENT_SCOPE)
    return()
  endif()
  set(prefix ${RUNUSER} -u nobody --)
  if(ARGC GREATER 2)
    file(REMOVE_RECURSE "${ARGV2}")
    file(MAKE_DIRECTORY "${ARGV2}")
    file(CHMOD "${ARGV2}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
      GROUP_READ GROUP_WRITE GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
    list(APPEND prefix env XDG_CACHE_HOME=${ARGV2})
  endif()
  # nobody must reach the program.
  execute_process(COMMAND ${prefix} test -x "${CLI}" RESULT_VARIABLE reachable)
  if(NOT reachable EQUAL 0)
    set(${skip_var} "nobody cannot run ${CLI}" PARENT_SCOPE)
    return()
  endif()
  set(${prefix_var} ${prefix} PARENT_SCOPE)
endfunction()
