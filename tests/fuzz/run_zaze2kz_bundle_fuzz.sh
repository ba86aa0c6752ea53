#!/usr/bin/env bash
# Builds the model bundle fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) outside the main build and runs
# it. Usage: tests/fuzz/run_zaze2kz_bundle_fuzz.sh [SECONDS] [extra libFuzzer flags]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out="${ZELMORA_FUZZ_DIR:-$root/build/fuzz}"
seconds="${1:-300}"
shift || true
mkdir -p "$out/corpus"
qt="$(pkg-config --cflags --libs Qt6Core) -lz"
zaze2kz="$root/app/services/zaze_to_cyrillic"
sources="$zaze2kz/zaze2kz_bundle_reader.cpp $zaze2kz/zaze2kz_fp16_table.cpp $zaze2kz/zaze2kz_gunzip_io.cpp
  $zaze2kz/zaze2kz_encoder.cpp $zaze2kz/zaze2kz_ctc_decoder.cpp $zaze2kz/zaze2kz_ctc_engine.cpp"
flags="-std=c++20 -O1 -g -fPIC -I$root"
# shellcheck disable=SC2086
clang++ $flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "$root/tests/fuzz/zaze2kz_bundle_fuzz.cpp" $sources $qt -o "$out/zaze2kz_bundle_fuzz"
# shellcheck disable=SC2086
clang++ $flags "$root/tests/fuzz/zaze2kz_bundle_seeds.cpp" "$zaze2kz/zaze2kz_fp16_table.cpp" $qt \
  -o "$out/zaze2kz_bundle_seeds"
"$out/zaze2kz_bundle_seeds" "$out/corpus"
"$out/zaze2kz_bundle_fuzz" "$out/corpus" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 "$@"
