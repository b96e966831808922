#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need and that this machine lacks, and says which.
set -euo pipefail
packages=(cmake ninja-build g++ ccache clang-format nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev
          libbenchmark-dev g++-mingw-w64-i686-win32 g++-powerpc-linux-gnu qemu-user)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
