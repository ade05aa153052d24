# SPDX-License-Identifier: GPL-3.0-or-later
# What the Windows build takes from the host's Debian packages: the
# header-only CLI11 and nlohmann-json, and xxHash used as a header, each through a folder of its own in the
# build tree (the host's whole include folder must never reach the
# cross-compiler), and GoogleTest built from its sources.

# An interface target whose include folder holds only `folder` of the host's
# headers, linked there.
function(dupsweep_host_headers target folder)
  set(include_dir ${CMAKE_BINARY_DIR}/host-headers/${target})
  file(MAKE_DIRECTORY ${include_dir})
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run tools/install-deps.sh")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${include_dir}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${include_dir})
endfunction()

dupsweep_host_headers(dupsweep_cli11 CLI)
add_library(CLI11::CLI11 ALIAS dupsweep_cli11)
dupsweep_host_headers(dupsweep_nlohmann_json nlohmann)
add_library(nlohmann_json::nlohmann_json ALIAS dupsweep_nlohmann_json)
# Debian has no xxHash for mingw; its header holds the whole library.
dupsweep_host_headers(dupsweep_xxhash xxhash.h)
target_compile_definitions(dupsweep_xxhash INTERFACE XXH_INLINE_ALL)
add_library(dupsweep::xxhash ALIAS dupsweep_xxhash)

if(DUPSWEEP_TESTS)
  set(googletest_source /usr/src/googletest)
  if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
    message(FATAL_ERROR "${googletest_source} is missing: run tools/install-deps.sh")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  # Its own CMake names the targets GTest::gtest, GTest::gtest_main and GTest::gmock.
  add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
