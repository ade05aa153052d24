# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages: cmake --build --preset release --target package makes,
# in the build folder, from one run of CPack:
#   dupsweep-cli_<version>_amd64.deb  the command line, its manual page, the
#       completions, the user service and the README; needs ICU and the C++
#       runtime only, so a server without a display installs no Qt;
#   dupsweep_<version>_amd64.deb      the window, its manual page, menu entry,
#       icons and AppStream file; needs dupsweep-cli and Qt.
# Install rules name the window's component; the rest is dupsweep-cli's.

if(NOT DUPSWEEP_CONFIG_HOME_ONLY)
  message(WARNING "DUPSWEEP_CONFIG_HOME_ONLY is off: a package made from this build would "
    "have the installed window write its settings beside itself, in /usr/bin")
endif()
if(NOT DUPSWEEP_HARDEN)
  message(STATUS "DUPSWEEP_HARDEN is off: a package made from this build lacks Debian's "
    "hardening flags (the release preset turns them on)")
endif()

# Stripped as Debian strips: beside the symbols, the compilers' .comment and
# .note sections go too (CMake's strip keeps them). Packages strip (see
# CPACK_STRIP_FILES), and so does cmake --install --strip.
function(dupsweep_strip_notes component program)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endfunction()
dupsweep_strip_notes(cli dupsweep-cli)
set(components cli)
if(DUPSWEEP_GUI)
  dupsweep_strip_notes(window dupsweep)
  list(APPEND components window)
endif()

# Removing the package leaves no link to its user service in /etc, where
# "systemctl --global enable" puts one (each user's own, made by
# "systemctl --user enable", is in their home folder, which a package does not
# touch: the README says to disable it first).
configure_file(${PROJECT_SOURCE_DIR}/dist/debian/postrm ${CMAKE_CURRENT_BINARY_DIR}/debian-cli/postrm
  COPYONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_PACKAGE_NAME dupsweep)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "dupsweep developers")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DUPSWEEP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Directories 755 and files 644 whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The first line of each description is its summary.
set(about
  "dupsweep searches a set of folders for files with identical content. Of each
group of equal files it keeps the one whose path comes first in case-blind
order and lists the others, to be deleted at once or unattended every few
minutes. A file is listed only after its bytes have been compared with those
of the file it duplicates, and a deletion checks both files again first.
.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME dupsweep-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION
  "find files with identical content and remove the surplus copies
${about}
This package holds the command-line program dupsweep-cli (find, delete, and
watch to clean folders every few minutes; with JSON output), its manual page,
completions for bash, zsh and fish, and a systemd user service that cleans
the folders the window lists. It needs no display.")
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian-cli/postrm)

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME dupsweep)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
  "find and remove duplicate files, desktop window
${about}
This package holds the Qt window dupsweep, with its manual page, menu entry
and icons. The command line and the user service are in dupsweep-cli.")
# The window is the same version's: its manual and the service refer to it.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "dupsweep-cli (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION x11)

include(CPack)
