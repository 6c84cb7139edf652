#!/usr/bin/env bash
# Fuzzes every reader of outside data with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), as a damaged disk or an attacker would feed it.
#
#   bash scripts/fuzz.sh [seconds per harness] [harness ...]
#
# Seconds default to 300; with no harness named, all of them run (N75_FUZZ_JOBS at once, default
# 4). Installs clang and its runtimes through apt when missing (scripts/install-deps.sh --fuzz).
# Builds into build/fuzz, writes the seed corpus with the program's own writers into
# build/fuzz/seeds, keeps each harness's growing corpus in build/fuzz/corpus/<harness> and its log
# in build/fuzz/logs. An input that makes a harness fail lands in build/fuzz/findings/<harness>;
# once the fault is mended, add it to fuzz/regression/<harness> so the normal tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-300}"
shift || true
jobs="${N75_FUZZ_JOBS:-4}"

all=(binary_xml host_state preset_file loop_wav loop_aiff loop_flac loop_ogg loop_header midi_map
     footswitch settings recent_loops number_reader xml_nesting bank_index search_text typed_value)
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=("${all[@]}")

bash scripts/install-deps.sh --fuzz

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DN75_BUILD_FUZZERS=ON -DN75_BUILD_TESTS=OFF -DN75_BUILD_BENCHMARKS=OFF
cmake --build build/fuzz --target n75_fuzz_seeds "${harnesses[@]/#/n75_fuzz_}"

out="$PWD/build/fuzz"
rm -rf "$out/seeds" "$out/logs"
mkdir -p "$out/logs"
"$out/fuzz/n75_fuzz_seeds" "$out/seeds"

# Each harness's HOME is a fresh folder under TMPDIR; a memory file system keeps the safe saves'
# syncs from dominating the run.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

run_one() {
    local h="$1"
    rm -rf "$out/findings/$h"
    mkdir -p "$out/corpus/$h" "$out/findings/$h" "fuzz/regression/$h"
    # The first folder receives what the fuzzer finds new; the seeds and the regression inputs
    # are read only.
    "$out/fuzz/n75_fuzz_$h" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$out/findings/$h/" -print_final_stats=1 \
        "$out/corpus/$h" "$out/seeds/$h" "fuzz/regression/$h" > "$out/logs/$h.log" 2>&1
}

failed=()
running=0
for h in "${harnesses[@]}"; do
    run_one "$h" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

printf '%-14s %14s  %s\n' harness executions result
for h in "${harnesses[@]}"; do
    log="$out/logs/$h.log"
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -1)
    if grep -q 'Done [0-9]* runs' "$log" && [ -z "$(ls -A "$out/findings/$h")" ]; then
        result=clean
    else
        result="FAILED (see $log and $out/findings/$h)"
        failed+=("$h")
    fi
    printf '%-14s %14s  %s\n' "$h" "${runs:-?}" "$result"
done

[ ${#failed[@]} -eq 0 ]
