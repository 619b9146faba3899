#!/usr/bin/env bash
# Installs the Debian packages Mirkhallow needs, skipping what is already present. Works as root or
# through sudo.
#   install-deps.sh play   what building and playing the game need
#   install-deps.sh        all of that, and what the tests, benchmarks, fuzzing and packaging need
set -euo pipefail

# Building and playing.
play_packages=(
  # toolchain
  build-essential
  cmake
  pkg-config
  # the framework's platform
  libsdl2-dev
  libsdl2-mixer-dev
  libsdl2-ttf-dev
  libsdl2-image-dev
  libspeechd-dev
  libespeak-ng-dev
  libcurl4-openssl-dev
  # speech on a fresh machine: the server and a voice
  speech-dispatcher
  speech-dispatcher-espeak-ng
  espeak-ng
  # data and the sound set made from code
  nlohmann-json3-dev
  libvorbis-dev
  libogg-dev
  # the message font (bold sans-serif)
  fonts-dejavu-core
)

# Everything else the project's own scripts use.
test_packages=(
  git
  # tests, benchmarks, fuzzing and the end-to-end runs (and the bench's real window)
  googletest
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  clang
  libclang-rt-14-dev
  xvfb
  xdotool
  python3
  # the level schema's test
  python3-jsonschema
  # installing and packaging: the desktop entry's check, the package's library dependencies, the
  # package's and the software-centre entry's checks
  desktop-file-utils
  dpkg-dev
  file
  lintian
  appstream
)

case "${1:-all}" in
  play) packages=("${play_packages[@]}") ;;
  all) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: install-deps.sh [play|all]" >&2
    exit 2
    ;;
esac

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
