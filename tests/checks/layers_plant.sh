#!/usr/bin/env bash
# The layer check must fail on a planted upward include and pass on the
# same tree without it.
set -uo pipefail
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/data" "$tree/screen" "$tree/script" "$tree/engine"
echo '#include "data/bytes.h"' >"$tree/screen/ok.cpp"
echo '#include "engine/window.h"' >"$tree/script/pair.cpp"
echo '#include "script/machine.h"' >"$tree/engine/pair.cpp"
if ! "$check" "$tree" >/dev/null; then
  echo "a tree with only downward includes was refused"
  exit 1
fi
echo '#include "screen/screen.h"' >"$tree/data/up.cpp"
out=$("$check" "$tree")
if [ $? -eq 0 ] || ! grep -q 'data/up.cpp:1' <<<"$out"; then
  echo "the planted upward include was not found: $out"
  exit 1
fi
echo "layers_plant: the check refuses an upward include"
