#!/usr/bin/env bash
# Installs, through apt, whatever the build and the tests need that this machine lacks.
# With --fuzz also what the fuzzing build needs (scripts/fuzz.sh): clang and its sanitizer and
# libFuzzer runtimes.
set -euo pipefail

# The fonts are embedded into the plug-in when the build is configured (resources/CMakeLists.txt);
# the skin's frames are compressed by zstd (libzstd-dev) when it is built.
# The window test runs on an X server of its own (xvfb), reads the drawn pixels back through
# Xlib (libx11-dev) and moves the server's pointer through its test extension (libxtst-dev).
# The settings menu's tests run the desktop's real opener, gio (libglib2.0-bin), where nothing
# opens folders.
packages=(g++ cmake ninja-build pkg-config juce-modules-source libgtest-dev libbenchmark-dev libzstd-dev xvfb libx11-dev
          libxtst-dev fonts-inter fonts-dseg fonts-3270 libglib2.0-bin)

if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
