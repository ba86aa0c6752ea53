#!/usr/bin/env bash
# Builds and runs the start-up benchmark: Zelmora's time from process start to its start-up report beside a bare
# Qt window's time to its first frame.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${ZELMORA_BUILD_DIR:-$root/build}"
cmake --build "$build" --target Zelmora startup_bench "$@"
exec "$build/bin/startup_bench"
