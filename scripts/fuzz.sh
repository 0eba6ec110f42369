#!/usr/bin/env bash
# Fuzzes the BMP decoder with libFuzzer under AddressSanitizer and UBSan for the
# given number of seconds (default 60), starting from every variant picture the
# tests write. Fails on any finding; the input that caused it is kept in
# build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

out=build/fuzz
mkdir -p "$out/corpus" "$out/findings" "$out/seeds"
flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -Wall -Wextra -Wpedantic -Wshadow -Werror
       -Isrc/picture -Isrc/common/include -Itests/picture)
# The picture library's sources: the BMP decoder, the file reader, its memory.
decoder=(src/picture/*.cpp src/picture/posix/*.cpp)

echo "== fuzz: build"
clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    fuzz/picture_fuzzer.cpp "${decoder[@]}" -o "$out/picture_fuzzer"
clang++ "${flags[@]}" -Itools tests/picture/dump_variants.cpp tests/picture/bmp_variants.cpp \
    tools/bmp_writer.cpp tools/byte_writer.cpp \
    -o "$out/dump_variants"
"$out/dump_variants" "$out/seeds" >/dev/null

# The largest allocation the decoder's pixel cap allows is 128 MiB (2^25 rows
# of 4 bytes); libFuzzer flags allocations of the limit and more, hence 129.
echo "== fuzz: $seconds s"
"$out/picture_fuzzer" "$out/corpus" "$out/seeds" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=129 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$out/findings/" \
    2>"$out/last-run.log" || {
    tail -n 60 "$out/last-run.log"
    echo "fuzz: FINDING, see $out/findings/" >&2
    exit 1
}
# The run's figures, as libFuzzer words them; their wording is no part of the verdict.
grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$out/last-run.log" ||
    echo "fuzz: this libFuzzer printed no final figures"
echo "fuzz: clean"
