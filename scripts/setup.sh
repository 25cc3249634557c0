#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (only what is missing), then configures and
# builds into the folder given as $1 (default: build). Extra arguments go to cmake. $ZORVO_TARGETS
# (space-separated) builds only those targets; $ZORVO_EXTRA_PACKAGES (space-separated) are installed
# too (the fuzz script's compiler); $ZORVO_JOBS caps the parallel jobs (default: every core). Output
# is one line per stage; a failing stage shows the end of its log (kept in <build folder>/setup.log).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ ninja-build lld pkg-config googletest libgtest-dev libbenchmark-dev libicu-dev libssl-dev
  libexpat1-dev libplist-dev nlohmann-json3-dev libcurl4-openssl-dev zlib1g-dev libpng-dev libcairo2-dev libpango1.0-dev libsystemd-dev
  dbus-daemon zsh fonts-dejavu-core)
for p in ${ZORVO_EXTRA_PACKAGES:-}; do packages+=("$p"); done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build_dir=${1:-build}
shift || true
mkdir -p "$build_dir"
log="$build_dir/setup.log"

# Runs a stage quietly: one line when it starts, its log only when it fails.
stage() {
  local title=$1
  shift
  local start=$SECONDS
  echo "== $title"
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "== $title: failed (whole log in $log)"
    return 1
  fi
  echo "   done in $((SECONDS - start)) s"
}

generator=()
[ -f "$build_dir/CMakeCache.txt" ] || generator=(-G Ninja)
stage "configure $build_dir" cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
target_args=()
for t in ${ZORVO_TARGETS:-}; do target_args+=(--target "$t"); done
stage "build $build_dir${ZORVO_TARGETS:+ ($ZORVO_TARGETS)}" cmake --build "$build_dir" -j"${ZORVO_JOBS:-$(nproc)}" "${target_args[@]}"
