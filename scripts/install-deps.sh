#!/usr/bin/env bash
# Installs the Debian packages that the given make goal needs, and only those that are missing.
# Usage: scripts/install-deps.sh build|test|package|ci|bench|firmware
set -euo pipefail

# xdg-utils: the program opens the service URL with xdg-open.
build=(cmake make g++ pkg-config qt6-base-dev libgl-dev libgtest-dev fonts-liberation2 xdg-utils)
# Qt's own dialogs and menus in German (qtbase_de.qm), whatever the locale.
build+=(qt6-translations-l10n)
# Qt SVG: the build renders the packaged SVG icon into the window icon; the program does not use it.
build+=(qt6-svg-dev)
# The dashboard test runs in both browser engines, Debian's own builds.
test=("${build[@]}" chromium firefox-esr fonts-dejavu-core)
# Window titles as the window system sees them (an X server of its own, read over xcb), and a
# locale whose decimal separator takes more than one byte.
test+=(xvfb libxcb1-dev locales-all)
# xmllint: the dashboard test validates the saved training file against its schema, the workout
# tests the TCX files the box writes against the published one.
test+=(libxml2-utils)
# desktop-file-validate: the install test checks the desktop entry with it.
test+=(desktop-file-utils)
# curl: a server test downloads with it, at a limited rate.
test+=(curl)
# The board's firmware: avr-gcc and avr-libc build it, binutils-avr gives avr-objcopy and
# avr-size; avrdude uploads it to the board.
firmware=(make gcc-avr avr-libc binutils-avr avrdude)
# `make test` builds the firmware as well and runs it on a simulated board (libsimavr-dev).
test+=(gcc-avr avr-libc binutils-avr libsimavr-dev)
# dpkg-dev and file: CPack works out the package's dependencies with dpkg-shlibdeps, which it
# runs on the files that `file` calls executables. libcap2-bin: getcap, setcap. lintian: the
# package test checks the package with Debian's own rules.
packaging=(dpkg-dev file libcap2-bin lintian)
# hardening-check (devscripts): the package test checks that the program was built hardened.
# desktop-file-validate: the package test checks the desktop entry with it.
packaging+=(devscripts desktop-file-utils)
package=("${build[@]}" "${packaging[@]}")
ci=("${test[@]}" "${packaging[@]}" clang libclang-rt-14-dev)
# linux-perf: the benchmark counts the servers' system calls with perf stat.
bench=("${build[@]}" nginx-light linux-perf)

goal=${1:-build}
declare -n wanted="$goal"

missing=()
# The dashboard test drives the browsers from Node.js; a machine without Node gets Debian's.
if [[ $goal == test || $goal == ci ]]; then
    command -v node >/dev/null || missing+=(nodejs)
    command -v npm >/dev/null || missing+=(npm)
fi
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "Installing missing packages: ${missing[*]}"
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ $goal == test || $goal == ci ]]; then
    major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
    if ((major < 18)); then
        echo "Node.js $major is too old for the dashboard test, which needs Node.js 18 or newer." >&2
    fi
fi

# Debian starts the nginx it installs as a service on port 80 for every address; the benchmark
# runs its own nginx on loopback, and port 80 belongs to the program and its dashboard test.
if [[ $goal == bench ]] && command -v systemctl >/dev/null && [[ -d /run/systemd/system ]]; then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" systemctl disable --now nginx >/dev/null 2>&1 || true
fi
