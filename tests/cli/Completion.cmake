# SPDX-License-Identifier: GPL-3.0-or-later
# The shell completions offer every option the help shows, and complete as a
# user types: bash and fish are asked for real, zsh is checked for syntax.
# Called by CTest with -DCLI=<dupsweep-cli> -DSOURCE_DIR=<sources>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)
cmake_policy(SET CMP0007 NEW) # a case's empty fields stay fields

set(completion "${SOURCE_DIR}/dist/completion")
file(READ "${completion}/dupsweep-cli.bash" bash_script)
file(READ "${completion}/_dupsweep-cli" zsh_script)
file(READ "${completion}/dupsweep-cli.fish" fish_script)
foreach(command "" find delete watch)
  help_options("${command}" options)
  foreach(option IN LISTS options)
    expect_contains("${bash_script}" " ${option}" "bash completion of [${command}]")
    expect_contains("${zsh_script}" "${option}" "zsh completion of [${command}]")
    string(SUBSTRING "${option}" 2 -1 long)
    expect_contains("${fish_script}" "-l ${long} " "fish completion of [${command}]")
  endforeach()
endforeach()

# A case "typed|offered": the words typed, and what a completion offers
# (nothing when that part is empty).
function(split_case case typed_var offered_var)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 typed)
  list(LENGTH fields count)
  set(offered "")
  if(count GREATER 1)
    list(GET fields 1 offered)
  endif()
  set(${typed_var} "${typed}" PARENT_SCOPE)
  set(${offered_var} "${offered}" PARENT_SCOPE)
endfunction()

set(root "${CMAKE_CURRENT_BINARY_DIR}/cli-completion-fixture")
file(REMOVE_RECURSE "${root}")
file(WRITE "${root}/settings/Options.txt" "")
file(MAKE_DIRECTORY "${root}/inbox")

# bash: what _dupsweep_cli offers for the words before the cursor.
find_program(BASH bash)
set(bash_completion /usr/share/bash-completion/bash_completion)
if(NOT EXISTS ${bash_completion})
  message(STATUS "skipped bash: bash-completion is not installed")
else()
  # words typed so far (the last one is being completed) | offered
  set(cases
    "f|find"
    "-|--help --version -h"
    "find --ma|--mask --masks-file"
    "find --j|--json"
    "delete --j|"
    "watch --mi|--minutes"
    "delete --act|--action"
    "find --act|"
    "watch --action h|hardlink"
    "find ${root}/i|${root}/inbox"
    "find --options-file ${root}/settings/O|${root}/settings/Options.txt"
    "find --folders-file=${root}/settings/O|${root}/settings/Options.txt"
    "watch --masks-file=${root}/se|${root}/settings"
    "find --subdirs=|")
  foreach(case IN LISTS cases)
    split_case("${case}" typed offered)
    execute_process(
      COMMAND ${BASH} -c [[
        source "$1"; source "$2"
        read -r -a COMP_WORDS <<<"dupsweep-cli $3"
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="dupsweep-cli $3"; COMP_POINT=${#COMP_LINE}
        _dupsweep_cli dupsweep-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ']]
        bash "${bash_completion}" "${completion}/dupsweep-cli.bash" "${typed}"
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(STRIP "${out}" out)
    expect_equal("${status}: ${out}" "0: ${offered}" "bash completion of [${typed}] ${err}")
  endforeach()
endif()

# fish: its own completion query.
find_program(FISH fish)
if(NOT FISH)
  message(STATUS "skipped fish: not installed")
else()
  foreach(case "f|find" "find --js|--json" "watch --mi|--minutes" "delete --js|"
      "delete --act|--action" "find --act|"
      "find --folders-file=${root}/settings/O|--folders-file=${root}/settings/Options.txt")
    split_case("${case}" typed offered)
    execute_process(
      COMMAND ${FISH} --no-config -c
        "source $argv[1]; complete -C\"dupsweep-cli $argv[2]\" | cut -f1"
        "${completion}/dupsweep-cli.fish" "${typed}"
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(STRIP "${out}" out)
    expect_equal("${status}: ${out}" "0: ${offered}" "fish completion of [${typed}] ${err}")
  endforeach()
endif()

# zsh: the script must at least parse.
find_program(ZSH zsh)
if(NOT ZSH)
  message(STATUS "skipped zsh: not installed")
else()
  expect_run(0 ${ZSH} -n "${completion}/_dupsweep-cli")
endif()

file(REMOVE_RECURSE "${root}")
