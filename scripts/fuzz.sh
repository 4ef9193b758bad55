#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer in build-fuzz, runs each
# for a bounded time, merges what it found into the kept corpus and prints a
# table of the run.
#
#   scripts/fuzz.sh [-j JOBS] [--fresh] [--no-merge] [SECONDS_PER_TARGET] [TARGET...]
#
#   SECONDS_PER_TARGET  time each target runs (default 60)
#   -j JOBS             targets fuzzed at the same time, one process each
#                       (default: $QV_JOBS, else 1); also the build's jobs
#   --fresh             start from the kept corpus alone, forgetting what
#                       earlier runs left in build-fuzz/corpus/<target>
#   --no-merge          leave fuzz/corpus/ as it is
#   TARGET              fuzz/<TARGET>.cpp; default every fuzz/*_fuzz.cpp
#
# Each target reads the kept inputs of fuzz/corpus/<target>/ and writes what
# it finds to build-fuzz/corpus/<target>/ (kept between runs, so that runs
# add up). Afterwards libFuzzer's merge adds to fuzz/corpus/<target>/ only
# the inputs that reach code the kept ones do not: commit them, and the test
# suite replays them from then on (fuzz/replay.cmake). Crashes, time-outs,
# leaks and out-of-memory inputs go to build-fuzz/findings/<target>/.
#
# The table: executions, coverage points when the kept inputs were loaded
# and at the end, findings, and the kept inputs before and after the merge.
# Exits non-zero when a target found something or failed to run.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

usage() {
  echo "usage: $0 [-j JOBS] [--fresh] [--no-merge] [SECONDS_PER_TARGET] [TARGET...]" >&2
  exit 2
}

jobs=${QV_JOBS:-1}
fresh=0
merge=1
seconds=60
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --fresh) fresh=1; shift ;;
    --no-merge) merge=0; shift ;;
    -h|--help) usage ;;
    -*) usage ;;
    *)
      if [ ${#targets[@]} -eq 0 ] && [[ "$1" =~ ^[0-9]+$ ]] && [ -z "${seconds_given:-}" ]; then
        seconds=$1
        seconds_given=1
      else
        targets+=("$1")
      fi
      shift ;;
  esac
done
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  usage
fi

if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do
    [ -e "$src" ] || continue
    targets+=("$(basename "$src" .cpp)")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets" >&2
  exit 1
fi
for t in "${targets[@]}"; do
  if [ ! -f "fuzz/$t.cpp" ]; then
    echo "no fuzz target $t (fuzz/$t.cpp)" >&2
    exit 2
  fi
done

# clang and its libFuzzer runtime come from Debian's packages.
scripts/deps.sh --fuzz || exit 1

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQV_FUZZ=ON -DQV_GUI=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null || exit 1
if ! ninja -C build-fuzz -j "$jobs" "${targets[@]}" >build-fuzz/build.log 2>&1; then
  tail -n 40 build-fuzz/build.log
  exit 1
fi

results=$root/build-fuzz/results
mkdir -p "$results"

# Runs one target and writes its line of the table to results/<target>.
run_target() {
  local t=$1
  local binary=$root/build-fuzz/fuzz/$t
  local work=$root/build-fuzz/corpus/$t
  local findings=$root/build-fuzz/findings/$t
  local log=$root/build-fuzz/$t.log
  local kept=$root/fuzz/corpus/$t
  [ "$fresh" -eq 1 ] && rm -rf "$work"
  mkdir -p "$work" "$findings" "$kept"
  local stamp=$root/build-fuzz/$t.stamp
  touch "$stamp"
  local max_len
  max_len=$(awk -v t="$t" '$1 == t { print $2 }' fuzz/max_len.txt)
  max_len=${max_len:-4096}
  local kept_before
  kept_before=$(find "$kept" -maxdepth 1 -type f | wc -l)

  # -timeout: one input taking over 10 s counts as a hang.
  (cd "$findings" && "$binary" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" \
      -rss_limit_mb=2048 -print_final_stats=1 "$work" "$kept") >"$log" 2>&1
  local rc=$?
  local execs start end found
  execs=$(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  start=$(grep -m1 -E '^#[0-9]+[[:space:]]+INITED' "$log" | grep -oE 'cov: [0-9]+' | awk '{print $2}')
  end=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | grep -oE 'cov: [0-9]+' | awk '{print $2}')
  found=$(find "$findings" -maxdepth 1 -type f -newer "$stamp" \
      \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' -o -name 'oom-*' \) | wc -l)

  # Only inputs that reach code the kept ones do not join the kept corpus:
  # edges, not hit counts (-use_counters=0), so that it stays small.
  local merge_rc=0
  if [ "$merge" -eq 1 ] && [ "$rc" -eq 0 ] && [ "$found" -eq 0 ]; then
    "$binary" -merge=1 -use_counters=0 -timeout=10 -max_len="$max_len" -rss_limit_mb=2048 \
      "$kept" "$work" \
      >"$root/build-fuzz/$t.merge.log" 2>&1
    merge_rc=$?
  fi
  local kept_after
  kept_after=$(find "$kept" -maxdepth 1 -type f | wc -l)
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$t" "${execs:-?}" "${start:-?}" "${end:-?}" \
    "$found" "$kept_before" "$kept_after" "$rc/$merge_rc" >"$results/$t"
}

echo "fuzzing ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
running=0
for t in "${targets[@]}"; do
  rm -f "$results/$t"
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  echo "== $t"
  run_target "$t" &
  running=$((running + 1))
done
wait

failed=0
printf '\n%-22s %12s %18s %9s %14s\n' target executions "coverage start→end" findings "kept inputs"
for t in "${targets[@]}"; do
  if [ ! -f "$results/$t" ]; then
    printf '%-22s did not finish\n' "$t"
    failed=1
    continue
  fi
  IFS=$'\t' read -r name execs start end found before after status <"$results/$t"
  printf '%-22s %12s %18s %9s %14s\n' "$name" "$execs" "$start → $end" "$found" "$before → $after"
  if [ "$found" != 0 ] || [ "$status" != "0/0" ]; then
    failed=1
    echo "   $name: exit status (fuzz/merge) $status; see build-fuzz/$name.log and build-fuzz/findings/$name/"
    tail -n 20 "$root/build-fuzz/$name.log" | sed 's/^/   | /'
  fi
done
echo "kept corpora: $(find fuzz/corpus -type f | wc -l) inputs," \
  "$(find fuzz/corpus -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", (s + 1023) / 1024 }') KiB in fuzz/corpus/"
exit $failed
