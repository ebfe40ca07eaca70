#!/usr/bin/env bash
# The libFuzzer targets (preset `fuzz`, clang, in build/fuzz).
#   scripts/fuzz.sh build            builds every target
#   scripts/fuzz.sh run NAME...      runs each named target (cipher jpeg scene scenario_parse
#                                    scenario_run) over its corpus, seeded from the project's files
# FUZZ_SECONDS (default 20) bounds each run; FUZZ_RUNS, when set, stops it after that many inputs
# instead; FUZZ_FLAGS adds libFuzzer flags (say -max_len=4096). FUZZ_BUILD_JOBS (default 2) is the build's parallelism. Exit status 1 when a target
# finds a fault (the input is saved as build/fuzz/crash-*), 77 when there is no clang.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found; skipped" >&2
  exit 77
fi
out=build/fuzz

binary() {
  case "$1" in
    cipher) echo fuzz_decrypt ;;
    *) echo "fuzz_$1" ;;
  esac
}

seed() {
  local name=$1 corpus=$out/corpus/$1
  mkdir -p "$corpus"
  case "$name" in
    cipher)
      local n=0
      grep -o '"ciphertext_b64": *"[^"]*"' tests/data/cipher/vectors.json | sed 's/^.*: *"//; s/"$//' |
        while IFS= read -r s; do
          n=$((n + 1))
          printf '%s' "$s" >"$corpus/vector-$n"
        done
      ;;
    jpeg) RS_FUZZ_SEEDS="$corpus" "$out/fuzz/fuzz_jpeg" -runs=0 "$corpus" >/dev/null 2>&1 ;;
    scene | scenario_parse | scenario_run)
      local f pattern='*.scn'
      [ "$name" = scene ] && pattern='*.json'
      find scenes scenarios tests -name "$pattern" -type f -print0 |
        while IFS= read -r -d '' f; do cp "$f" "$corpus/$(printf '%s' "$f" | tr '/ ' '__')"; done
      ;;
  esac
}

case "${1:-}" in
  build)
    cmake --preset fuzz >/dev/null
    cmake --build "$out" -j "${FUZZ_BUILD_JOBS:-2}" --target fuzz_decrypt fuzz_jpeg fuzz_scene \
      fuzz_scenario_parse fuzz_scenario_run
    ;;
  run)
    shift
    status=0
    for name in "$@"; do
      bin=$out/fuzz/$(binary "$name")
      [ -x "$bin" ] || { echo "fuzz: $bin is not built (scripts/fuzz.sh build)" >&2; exit 1; }
      seed "$name"
      limit=(-max_total_time="${FUZZ_SECONDS:-20}")
      [ -n "${FUZZ_RUNS:-}" ] && limit=(-runs="$FUZZ_RUNS")
      dict=()
      [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
      read -r -a extra <<<"${FUZZ_FLAGS:-}"
      echo "== fuzz $name"
      "$bin" "${limit[@]}" "${dict[@]}" "${extra[@]}" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/" "$out/corpus/$name" || status=1
    done
    exit $status
    ;;
  *)
    echo "usage: scripts/fuzz.sh build | run NAME..." >&2
    exit 2
    ;;
esac
