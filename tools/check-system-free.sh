#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window and the command line name no system: they reach it through the
# platform layer's interfaces alone (the window is built for Windows
# elsewhere, with Qt's own kit). Fails on a system header, a system call, a
# system's own class or folder of the platform layer, a test of the system
# being built for, or a separator written out, in the folders given.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 FOLDER..." >&2; exit 2; }

patterns=$(mktemp)
trap 'rm -f "$patterns"' EXIT
cat >"$patterns" <<'PATTERNS'
#include <(unistd|fcntl|dirent|poll|pwd|signal|windows|sys/[a-z]+)\.h>
(^|[^[:alnum:]_])::(open|close|read|write|pipe|poll|fork|kill|getpid|getuid|unlink|fstat|sigaction)\(
_WIN32|__linux__|__unix__
(^|[^[:alnum:]_])(Posix|Win32)[A-Z][[:alnum:]]*
platform/(posix|win32)/
'/'|"/"
'\\\\'|"\\\\"
PATTERNS

if grep -rnE -f "$patterns" "$@"; then
  echo "$* name the system (above): use the platform layer's interfaces" >&2
  exit 1
fi
