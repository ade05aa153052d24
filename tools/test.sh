#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, checks
# the formatting and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset ci
cmake --build --preset ci
tools/check-format.sh
QT_QPA_PLATFORM=offscreen ctest --preset ci --parallel 2
