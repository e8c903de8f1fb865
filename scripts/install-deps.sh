#!/usr/bin/env bash
# Installs what the build, the tests or the benchmarks need and is missing; safe to run twice.
# Usage: scripts/install-deps.sh [build|test|bench]...
set -euo pipefail
cd "$(dirname "$0")/.."

build_pkgs=(g++ binutils cmake ninja-build pkg-config make libgtest-dev libgmock-dev
  libjpeg62-turbo-dev libssl-dev libbrotli-dev zlib1g-dev libharfbuzz-dev libfreetype-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libboost-dev fonts-wqy-microhei nodejs npm)
test_pkgs=(clang libfuzzer-14-dev chromium xvfb xauth dbus dbus-x11 fonts-dejavu-core xdotool x11-utils qpdf poppler-utils desktop-file-utils appstream)
bench_pkgs=(libbenchmark-dev libopencv-dev nlohmann-json3-dev)

wanted=()
for set in "${@:-build}"; do
  case "$set" in
    build) wanted+=("${build_pkgs[@]}") ;;
    test) wanted+=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
    bench) wanted+=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
    *) echo "unknown package set: $set" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  # node and npm may come from outside Debian (a newer Node.js ships its own npm).
  if [ "$p" = nodejs ] && command -v node >/dev/null; then continue; fi
  if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
  if ! dpkg -s "$p" >/dev/null 2>&1 || ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done
# Deduplicate while keeping order.
if [ ${#missing[@]} -gt 0 ]; then
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The front end's toolchain needs a newer Node than some systems ship (Debian 12 has 18): then
# the pinned one is unpacked into build-tools/, and npm ci runs under whichever Node was chosen.
if [ -f ui/package-lock.json ]; then
  scripts/ui-node.sh ensure
  if [ ! -d ui/node_modules ] || [ ui/package-lock.json -nt ui/node_modules/.package-lock.json ]; then
    (cd ui && ../scripts/ui-node.sh run npm ci --no-audit --no-fund)
  fi
fi
