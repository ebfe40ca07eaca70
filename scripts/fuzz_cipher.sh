#!/usr/bin/env bash
# Builds the cipher's fuzz target (preset `fuzz`, clang, in build/fuzz) and runs it for a bounded
# time (FUZZ_SECONDS, default 20) over a corpus seeded from the recorded cipher vectors. Exit
# status 1 when the fuzzer finds a fault (the input is saved as build/fuzz/crash-*), 77 when there
# is no clang to build it with.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-20}"
if ! command -v clang++ >/dev/null; then
  echo "fuzz_cipher: clang++ not found; skipped" >&2
  exit 77
fi

cmake --preset fuzz >/dev/null
cmake --build build/fuzz --target fuzz_decrypt

corpus=build/fuzz/corpus/cipher
mkdir -p "$corpus"
n=0
grep -o '"ciphertext_b64": *"[^"]*"' tests/data/cipher/vectors.json | sed 's/^.*: *"//; s/"$//' |
  while IFS= read -r seed; do
    n=$((n + 1))
    printf '%s' "$seed" >"$corpus/vector-$n"
  done

build/fuzz/fuzz/fuzz_decrypt -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix=build/fuzz/ "$corpus"
