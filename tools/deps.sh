#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present. As root it installs what is
# missing; otherwise it prints the apt-get line to run and fails.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libcurl4-openssl-dev libexpat1-dev libhivex-dev libsodium-dev libpcre2-dev
  libfontconfig-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  qt6-translations-l10n python3
)
if [ "${TNP_WITH_CLANG:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
