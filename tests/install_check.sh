#!/usr/bin/env bash
# Installs the build into a private folder and plays the demo from another one, with no hint
# where the sources are: the installed program must find its scenes and assets by itself.
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/roboshift-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
mkdir "$work/elsewhere"
cd "$work/elsewhere"
unset ROBOSHIFT_HOME
out=$("$work/prefix/bin/roboshift" demo --fresh)
echo "$out" | tail -n 3
echo "$out" | grep -q "The demo has reached its end."
# The copy runs from the installed files, not from the source tree it was built from.
test -f "$work/prefix/share/roboshift/scenes/build.json"
test -f "$work/prefix/share/roboshift/scenarios/demo.scn"
# Without its installed scenes it fails rather than reach back into the sources.
rm -rf "$work/prefix/share/roboshift/scenes"
if "$work/prefix/bin/roboshift" demo --fresh >/dev/null 2>&1; then
  echo "the installed copy played without its scenes" >&2
  exit 1
fi
