#!/usr/bin/env bash
# Builds and runs the whole test suite: every test (GUI tests under Xvfb),
# then the tests without a display again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test -j "$jobs"
# -noreset: the X server stays up between the test programs (one per test)
# instead of resetting each time its last client leaves.
(cd build-test && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_GUI=OFF -DQV_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs" --target qv_tests
(cd build-asan && ctest --output-on-failure)
