#!/usr/bin/env bash
# Builds the speech model release fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) outside the main build
# and runs it. Usage: tests/fuzz/run_model_release_fuzz.sh [SECONDS] [extra libFuzzer flags]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out="${ZELMORA_FUZZ_DIR:-$root/build/fuzz}"
seconds="${1:-300}"
shift || true
corpus="$out/model-release-corpus"
mkdir -p "$corpus"
libs="$(pkg-config --cflags --libs Qt6Core libpcre2-16)"
sources="$root/app/models/speech_models/*.cpp $root/app/utils/speech_models/model_version.cpp
  $root/app/utils/json/json.cpp $root/app/utils/json/json_time.cpp $root/app/utils/json/json_number.cpp
  $root/app/utils/text/ecma_regex.cpp $root/app/utils/text/ecma_pattern_translator.cpp
  $root/app/config/api_settings.cpp"
flags="-std=c++20 -O1 -g -fPIC -I$root"
# shellcheck disable=SC2086
clang++ $flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "$root/tests/fuzz/model_release_fuzz.cpp" $sources $libs -o "$out/model_release_fuzz"
# Starting points: a recognition release inside an installed record, a synthesis release with its addresses,
# and a pair of versions.
cat > "$corpus/seed-recognition.json" <<'JSON'
{"model": {"id": "0123456789abcdef0123456789abcdef", "name": "Vospel ASR", "version": "vospel-asr-1.4.0-rc.1+b7",
 "platform": "macos", "runtimeId": "vospel-asr-v1", "downloadUrl": "https://cdn.zelmora.kz/m/asr.vspl",
 "sizeBytes": 1048576, "sha256": "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789",
 "sourceFingerprint": "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"}, "revision": 3}
JSON
cat > "$corpus/seed-synthesis.json" <<'JSON'
{"release": {"id": "0123456789abcdef0123456789abcdef", "version": "2.1.0", "runtimeId": "zelmora-tts-v1",
 "format": "vspl", "sha256": "ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789", "sizeBytes": 2048.5,
 "downloadPath": "/api/downloads/models/download/0123456789abcdef0123456789abcdef",
 "downloadUrls": ["https://a.example/m.vspl"], "downloadCandidates": [{"url": "https://b.example/m.vspl",
 "healthy": true}, {"url": "https://a.example/m.vspl"}]}, "revision": 7, "archivePath": "/x/y.vspl"}
JSON
printf '1.0.0-alpha.0x10\nv1.0.0-alpha.beta' > "$corpus/seed-versions.txt"
"$out/model_release_fuzz" "$corpus" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 "$@"
