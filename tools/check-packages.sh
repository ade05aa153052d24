#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the two Debian packages in a build folder (default build/ci) as a
# Debian maintainer reads them:
# - lintian --pedantic: no tag above info, and no hardening tag at all (a
#   false alarm needs an override with its reason, which lintian then hides);
# - dupsweep-cli's Depends, followed to the end through the archive's
#   metadata, reach no Qt, X or Mesa package: a server installs it without a
#   display stack. A simulated install would prove nothing on this machine,
#   where Qt is already installed. The same query on the window's package must
#   find Qt, or the query itself is broken.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}

shopt -s nullglob
cli=("$build"/dupsweep-cli_*_amd64.deb)
window=("$build"/dupsweep_*_amd64.deb)
if [ ${#cli[@]} -ne 1 ] || [ ${#window[@]} -ne 1 ]; then
  echo "check-packages: expected one dupsweep-cli and one dupsweep package in $build" >&2
  exit 1
fi

tags=$(lintian --pedantic --display-info --fail-on error,warning "${cli[0]}" "${window[0]}") || {
  printf '%s\n' "$tags"
  exit 1
}
printf '%s\n' "$tags"
if grep -E '^[A-Z]: [^ ]+: hardening-' <<<"$tags"; then
  echo "check-packages: a hardening tag (above) without an override" >&2
  exit 1
fi

# Every package that installing the given package's Depends (and
# Pre-Depends) brings, alternatives included.
closure() {
  local fields names
  fields=$(dpkg-deb --field "$1" Pre-Depends Depends | sed 's/^[A-Za-z-]*: //')
  names=$(sed 's/([^)]*)//g; s/:any//g' <<<"$fields" | tr ',|' '\n\n' | tr -d ' ' | grep -v '^dupsweep' | sort -u)
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $names | grep -v '^ ' | tr -d '<>' | sort -u
}
display_stack='^(libqt|qt6-|qt5-|libx11|libxcb|libxext|libxkb|libxrender|libxi[0-9]|x11-|xkb-data|libgl[0-9x]|libglx|libegl|libgbm|libdrm|libllvm|mesa-|libwayland)'

cli_closure=$(closure "${cli[0]}")
if [ -z "$cli_closure" ]; then
  echo "check-packages: apt-cache knows none of dupsweep-cli's dependencies (apt-get update?)" >&2
  exit 1
fi
echo "dupsweep-cli brings: $(tr '\n' ' ' <<<"$cli_closure")"
if grep -E "$display_stack" <<<"$cli_closure"; then
  echo "check-packages: dupsweep-cli's dependencies bring the display packages above" >&2
  exit 1
fi
if ! closure "${window[0]}" | grep -qE '^libqt6widgets'; then
  echo "check-packages: the same query finds no Qt behind the window's package: it proves nothing" >&2
  exit 1
fi
