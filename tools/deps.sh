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
# TNP_WITH_WINE=1 (the test command): Debian's Wine, for the tests on a real Wine prefix. Without
# root it is not required: those tests skip and say why.
wine_packages=()
if [ "${TNP_WITH_WINE:-0}" = 1 ]; then wine_packages=(wine wine64); fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
missing_wine=()
for p in "${wine_packages[@]}"; do
  installed "$p" || missing_wine+=("$p")
done
if [ ${#missing_wine[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    missing+=("${missing_wine[@]}")
  else
    echo "Wine is not installed, so the tests on a real Wine prefix will skip. Install it with:" >&2
    echo "  sudo apt-get install -y ${missing_wine[*]}" >&2
  fi
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another apt-get that holds the lock is waited for.
apt-get -o DPkg::Lock::Timeout=900 update -qq
apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
