# SPDX-License-Identifier: GPL-3.0-or-later
# What a Windows user downloads: cpack in the windows build (or
# cmake --build --preset windows --target package) makes
# dupsweep-cli-<version>-win64.zip in the build folder: one folder holding
# dupsweep-cli.exe, its README for Windows users and the licence. The program needs nothing
# beside it (its runtime is linked in) and keeps its settings beside itself.

install(FILES ${PROJECT_SOURCE_DIR}/dist/windows/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME dupsweep-cli)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "dupsweep developers")
set(CPACK_PACKAGE_FILE_NAME dupsweep-cli-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)

include(CPack)
