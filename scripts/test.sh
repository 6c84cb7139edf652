#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks included) and runs the whole
# test suite, then runs the tests where threads meet once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# Compressed debug sections: the two builds take about 2 GB less disk, the code is the same.
compressed_debug=(-DCMAKE_C_FLAGS=-gz -DCMAKE_CXX_FLAGS=-gz -DCMAKE_EXE_LINKER_FLAGS=-gz
                  -DCMAKE_SHARED_LINKER_FLAGS=-gz -DCMAKE_MODULE_LINKER_FLAGS=-gz)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compressed_debug[@]}"
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j "$(nproc)"

# The cross-thread tests under ThreadSanitizer: snapshots, the parameter queue, MIDI learn during
# map flushes, the readers that run on several threads at once, editors opening and closing
# while the audio thread renders, skin frames read on several threads, and the browser's bank
# poll thread.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DN75_SANITIZE=thread \
      -DN75_BUILD_BENCHMARKS=OFF "${compressed_debug[@]}"
cmake --build build/tsan --target n75_engine_tests n75_storage_tests n75_processor_tests n75_gui_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" \
          -R 'Threads|Concurrent|DuringFlushes|FromEveryThread|ManyThreads|BankPoll'
