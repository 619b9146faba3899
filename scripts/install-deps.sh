#!/usr/bin/env bash
# Installs every Debian package Mirkhallow needs to build, test and play, skipping what is
# already present. Works as root or through sudo.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake pkg-config git
  # the framework's platform
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev
  libspeechd-dev libespeak-ng-dev libcurl4-openssl-dev
  # speech on a fresh machine: the server and a voice
  speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  # data and the sound set made from code
  nlohmann-json3-dev libvorbis-dev libogg-dev
  # the message font (bold sans-serif)
  fonts-dejavu-core
  # tests, benchmarks, fuzzing and the end-to-end runs
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev xvfb xdotool python3
  # the level schema's test
  python3-jsonschema
  # installing and packaging: the desktop entry's check, the package's library dependencies
  desktop-file-utils dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All packages present."
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
