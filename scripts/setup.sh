#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (only what is missing), then configures and
# builds into the folder given as $1 (default: build). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ pkg-config googletest libgtest-dev libbenchmark-dev libicu-dev libssl-dev libexpat1-dev
  libplist-dev nlohmann-json3-dev libcurl4-openssl-dev libcairo2-dev libpango1.0-dev libsystemd-dev
  dbus-daemon zsh fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
