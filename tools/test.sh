#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, checks
# the formatting and runs every test; then runs them all again under the
# sanitizers, with the fuzz targets' corpora.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset ci
cmake --build --preset ci
tools/check-format.sh
QT_QPA_PLATFORM=offscreen ctest --preset ci --parallel 2

# The whole suite again under the address and undefined-behaviour sanitizers,
# built with clang, where the fuzz targets also replay their corpora.
cmake --preset asan
cmake --build --preset asan
QT_QPA_PLATFORM=offscreen ctest --preset asan --parallel 2
