#!/usr/bin/env bash
# Installs the Debian packages that the given make goal needs, and only those that are missing.
# Usage: scripts/install-deps.sh build|test|ci|bench
set -euo pipefail

build=(cmake make g++ pkg-config qt6-base-dev libgl-dev libgtest-dev fonts-liberation2)
test=("${build[@]}" chromium fonts-dejavu-core)
ci=("${test[@]}" clang libclang-rt-14-dev)
bench=("${build[@]}" nginx-light)

goal=${1:-build}
declare -n wanted="$goal"

missing=()
# The dashboard test drives Chromium from Node.js; a machine without Node gets Debian's.
if [[ $goal == test || $goal == ci ]] && ! command -v node >/dev/null; then
    missing+=(nodejs npm)
fi
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
