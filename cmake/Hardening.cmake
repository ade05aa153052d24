# SPDX-License-Identifier: GPL-3.0-or-later
# What the Debian package is built with: the flags dpkg-buildflags gives with
# every hardening feature on (fortify, stack protector, relro, bind-now, format
# checks), as a Debian build of the package would get them. CMake reads
# CXXFLAGS but never CPPFLAGS, so the preprocessor's part (_FORTIFY_SOURCE)
# joins the compile flags here. The optimisation and debug levels stay the
# build type's: -O3 for Release, and fortify needs only some optimisation.
# Every target takes them, the tests too, so the tests run what is packaged.

option(DUPSWEEP_HARDEN "Build with the hardening flags of dpkg-buildflags (hardening=+all)" OFF)
if(NOT DUPSWEEP_HARDEN)
  return()
endif()
if(WIN32)
  message(FATAL_ERROR "DUPSWEEP_HARDEN takes Debian's flags for Linux; the Windows build has its own")
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
set(dupsweep_hardening_flags)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  # From the top of the sources, so that its -ffile-prefix-map maps them to ".":
  # no path of the build machine ends up in the programs.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
      ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${value}")
  list(FILTER flags EXCLUDE REGEX "^-(O.*|g[0-9]*)$")
  set(flags_${kind} ${flags})
endforeach()
add_compile_options(${flags_CPPFLAGS} ${flags_CXXFLAGS})
add_link_options(${flags_LDFLAGS})
message(STATUS "Hardened with: ${flags_CPPFLAGS} ${flags_CXXFLAGS} ${flags_LDFLAGS}")
