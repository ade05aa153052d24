#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds dupsweep and starts its window. Folders
# given on the command line are searched (subfolders included) by the
# command-line front end instead, which also serves machines without a display.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only the program started is built, not the tests, and what installing and
# building say goes to stderr: stdout is the list alone, for
# tools/start.sh FOLDER > list.
build() {
  tools/install-deps.sh >&2
  cmake --preset release >&2
  cmake --build --preset release --target "$1" >&2
}

if [ $# -gt 0 ]; then
  build dupsweep-cli
  exec build/release/src/cli/dupsweep-cli find -r "$@"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "tools/start.sh: no display to open the window on; give folders to search them" >&2
  echo "  from the command line, e.g. tools/start.sh ~/Downloads" >&2
  exit 2
fi
build dupsweep
exec build/release/src/gui/dupsweep
