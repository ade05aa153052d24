# SPDX-License-Identifier: GPL-3.0-or-later
# dupsweep-cli's postrm, run on a root of its own (DPKG_ROOT, as dpkg gives
# it): removing the package takes away a link that enabled the user service
# for every user and now leads nowhere, and nothing else.
# Called by CTest with -DSOURCE_DIR=<sources>.
include(${CMAKE_CURRENT_LIST_DIR}/support/Expect.cmake)

set(root "${CMAKE_CURRENT_BINARY_DIR}/cli-postrm-root")
set(user "${root}/etc/systemd/user")

# The package's unit is gone. A link to it for each target that may want the
# service, one to a unit that is still there (an admin's own copy, in the
# root: the machine's own /etc does not count), and another service's link.
function(make_root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${user}/dupsweep-watch.service" "[Service]\n")
  file(MAKE_DIRECTORY "${user}/default.target.wants" "${user}/timers.target.wants"
    "${user}/sockets.target.wants")
  file(CREATE_LINK /usr/lib/systemd/user/dupsweep-watch.service
    "${user}/default.target.wants/dupsweep-watch.service" SYMBOLIC)
  file(CREATE_LINK /usr/lib/systemd/user/dupsweep-watch.service
    "${user}/timers.target.wants/dupsweep-watch.service" SYMBOLIC)
  file(CREATE_LINK /etc/systemd/user/dupsweep-watch.service
    "${user}/sockets.target.wants/dupsweep-watch.service" SYMBOLIC)
  file(CREATE_LINK /usr/lib/systemd/user/other.service
    "${user}/default.target.wants/other.service" SYMBOLIC)
endfunction()

function(is_link path var)
  if(IS_SYMLINK "${path}")
    set(${var} yes PARENT_SCOPE)
  else()
    set(${var} no PARENT_SCOPE)
  endif()
endfunction()

# action|the dangling links are gone (yes) or left (no)
foreach(case "remove|yes" "purge|yes" "upgrade|no" "failed-upgrade|no")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 action)
  list(GET fields 1 cleaned)
  make_root()
  expect_run(0 ${CMAKE_COMMAND} -E env DPKG_ROOT=${root} sh "${SOURCE_DIR}/dist/debian/postrm" ${action})
  is_link("${user}/default.target.wants/dupsweep-watch.service" default_left)
  is_link("${user}/timers.target.wants/dupsweep-watch.service" timers_left)
  set(expected_left yes)
  if(cleaned)
    set(expected_left no)
  endif()
  expect_equal("${default_left} ${timers_left}" "${expected_left} ${expected_left}"
    "dangling links after postrm ${action}")
  # What still leads somewhere, or is not ours, stays.
  is_link("${user}/sockets.target.wants/dupsweep-watch.service" live_left)
  is_link("${user}/default.target.wants/other.service" other_left)
  expect_equal("${live_left} ${other_left}" "yes yes" "other links after postrm ${action}")
endforeach()

# With no such folder at all, as on most machines, it does nothing and succeeds.
file(REMOVE_RECURSE "${root}")
file(MAKE_DIRECTORY "${root}")
expect_run(0 ${CMAKE_COMMAND} -E env DPKG_ROOT=${root} sh "${SOURCE_DIR}/dist/debian/postrm" remove)

file(REMOVE_RECURSE "${root}")
