#!/usr/bin/env bash
# Installs what is missing, builds dupsweep and runs its main job: a search
# for duplicate files in the folders given (subfolders included).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
if [ $# -eq 0 ]; then
  echo "usage: tools/start.sh FOLDER..." >&2
  exit 2
fi
exec build/release/src/cli/dupsweep-cli find -r "$@"
