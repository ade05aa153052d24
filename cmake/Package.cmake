# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: cmake --build --preset release --target package makes
# dupsweep_<version>_amd64.deb in the build folder.

if(NOT DUPSWEEP_CONFIG_HOME_ONLY)
  message(WARNING "DUPSWEEP_CONFIG_HOME_ONLY is off: a package made from this build would "
    "have the installed window write its settings beside itself, in /usr/bin")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dupsweep)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "dupsweep developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find files with identical content and remove the surplus copies")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "dupsweep searches a set of folders for files with identical content. Of each
group of equal files it keeps the one whose path comes first in case-blind
order and lists the others, to be deleted at once or unattended every few
minutes. A file is listed only after its bytes have been compared with those
of the file it duplicates, and a deletion checks both files again first.
.
This package holds the Qt window dupsweep, the command-line program
dupsweep-cli (with JSON output), their manual pages, completions for bash, zsh
and fish, and a systemd user service that cleans the folders the window lists.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DUPSWEEP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Directories 755 and files 644 whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
