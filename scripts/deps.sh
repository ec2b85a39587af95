#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the app, the tests and the
# package need; with --bench, also what only the benchmarks and fuzzers use.
# Idempotent: installed packages are skipped and the package index is
# refreshed only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config python3
  # core libraries
  libicu-dev libssl-dev nlohmann-json3-dev libasio-dev liburiparser-dev libboost-dev
  libsecret-1-dev libseccomp-dev
  # the agent sandbox
  bubblewrap
  # Qt 6.4: the QML module packages do not pull each other in, so all are listed
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-svg-dev
  qml6-module-qtwebengine qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtqml qml6-module-qtqml-workerscript
  qml6-module-qtquick-templates qml6-module-qttest qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel
  # fonts of the house look
  fonts-inter fonts-noto-color-emoji
  # tests: Secret Service, display, test frameworks
  gnome-keyring dbus xvfb xauth libgtest-dev libgmock-dev libbenchmark-dev
  # the Brazilian-Portuguese word list that tells proper nouns from common words
  wbrazilian
  # native install: launcher entry and AppStream metadata checks; dpkg-shlibdeps
  # for the Debian package's dependencies
  desktop-file-utils appstream dpkg-dev
  # the format check of CI: Debian 12's clang-format
  clang-format-14
)

if [ "${1:-}" = "--bench" ]; then
  packages+=(
    # load comparison and the companion's probes
    wrk nginx-light curl
    # libFuzzer targets: clang 16 runs libstdc++ 12's std::expected
    clang-16 libclang-rt-16-dev
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
