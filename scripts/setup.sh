#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing. The viewer's
# packages (SDL2, Dear ImGui, Mesa, Xvfb for its tests) are optional: without them the build goes
# on and `roboshift view` says it is not part of it.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libcli11-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev libbullet-dev libbox2d-dev libsqlite3-dev
  libssl-dev libturbojpeg0-dev libmcrypt-dev clang libclang-rt-14-dev libtinyxml2-dev
  libmimalloc-dev)
viewer_packages=(libsdl2-dev libimgui-dev libgl1-mesa-dri libglu1-mesa-dev xvfb xauth fonts-dejavu-core)

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_viewer < <(missing_of "${viewer_packages[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_viewer[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
install() {
  "${sudo_cmd[@]}" apt-get update -qq && DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "$@"
}
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! install "${missing[@]}"; then
    echo "setup: could not install packages. Install them by hand with:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi
if [ ${#missing_viewer[@]} -gt 0 ]; then
  echo "setup: installing the viewer's ${missing_viewer[*]}"
  if ! install "${missing_viewer[@]}"; then
    echo "setup: the viewer's packages could not be installed; the build goes on without roboshift view" >&2
    echo "  (apt-get install ${missing_viewer[*]} adds it)" >&2
  fi
fi
