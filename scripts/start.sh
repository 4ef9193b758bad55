#!/usr/bin/env bash
# Builds the program and starts it: against the programmer when one is
# plugged in, else against the built-in simulated unit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quorvelix
args=("$@")
if ! grep -qsi '^12aa$' /sys/bus/usb/devices/*/idVendor; then
  echo "No programmer on USB: starting against the simulated unit."
  args=(--simulate "${args[@]}")
fi
exec build/quorvelix "${args[@]}"
