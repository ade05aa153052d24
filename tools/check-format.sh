#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source does not follow .clang-format, or does not begin
# with its licence line.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
missing=$(git ls-files -- '*.cpp' '*.h' | while read -r f; do
  head -n 1 "$f" | grep -q '^// SPDX-License-Identifier: GPL-3.0-or-later$' || echo "$f"
done)
if [ -n "$missing" ]; then
  echo "check-format.sh: no licence line at the top of:" >&2
  echo "$missing" >&2
  exit 1
fi
