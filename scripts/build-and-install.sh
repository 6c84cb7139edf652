#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and installs the VST3 plug-in into
# ~/.vst3, where Linux hosts look for it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DN75_BUILD_TESTS=OFF -DN75_BUILD_BENCHMARKS=OFF
cmake --build build/release

bundle=$(find build/release -type d -name '*.vst3' -path '*VST3*' | head -n 1 || true)
if [ -z "$bundle" ]; then
    echo "The build made no VST3 bundle, so nothing was installed." >&2
    exit 1
fi

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/$(basename "$bundle")"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $(basename "$bundle") into $HOME/.vst3"

