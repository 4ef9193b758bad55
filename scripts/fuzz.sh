#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer in build-fuzz and runs
# each for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Defaults: 60 seconds, every fuzz/*_fuzz.cpp. Corpora are kept in
# build-fuzz/corpus/<target>, crashes and time-outs in build-fuzz/findings/<target>.
# Exits non-zero when a target found something.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${QV_JOBS:-2}

if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [seconds-per-target] [target...]" >&2
  exit 2
fi

# clang and its libFuzzer runtime come from Debian's packages.
scripts/deps.sh --fuzz || exit 1

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQV_FUZZ=ON -DQV_GUI=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in fuzz/*_fuzz.cpp; do
    [ -e "$src" ] || continue
    targets+=("$(basename "$src" .cpp)")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets" >&2
  exit 1
fi

if ! ninja -C build-fuzz -j "$jobs" "${targets[@]}" >build-fuzz/build.log 2>&1; then
  tail -n 40 build-fuzz/build.log
  exit 1
fi
root=$(pwd)

failed=0
summary=()
for t in "${targets[@]}"; do
  corpus=$root/build-fuzz/corpus/$t
  findings=$root/build-fuzz/findings/$t
  log=$root/build-fuzz/$t.log
  mkdir -p "$corpus" "$findings"
  stamp=$root/build-fuzz/$t.stamp
  touch "$stamp"
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
  max_len=$(awk -v t="$t" '$1 == t { print $2 }' fuzz/max_len.txt)
  max_len=${max_len:-4096}
  echo "== $t: ${seconds}s, inputs up to $max_len bytes"
  # -timeout: one input taking over 10 s counts as a hang.
  (cd "$findings" && "$root/build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 \
      -max_len="$max_len" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" "${seeds[@]}") >"$log" 2>&1
  rc=$?
  execs=$(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  found=$(find "$findings" -maxdepth 1 -type f -newer "$stamp" \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' -o -name 'oom-*' \) | wc -l)
  cov=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | grep -oE 'cov: [0-9]+' | awk '{print $2}')
  line="$t: ${execs:-?} executions, ${cov:-?} coverage points, $found findings, exit $rc"
  echo "$line"
  summary+=("$line")
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    tail -n 30 "$log"
  fi
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit $failed
