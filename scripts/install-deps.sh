#!/usr/bin/env bash
# Installs, through apt, whatever the build and the tests need that this machine lacks.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config juce-modules-source libgtest-dev libbenchmark-dev xvfb fonts-inter fonts-dseg)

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
