#!/usr/bin/env bash
# The Debian package from end to end, on this machine's own dpkg: build it, install it with apt,
# run the installed program as an unprivileged user on port 80, then remove it again. Root only,
# since it installs into the system; elsewhere it is skipped (exit code 77).
set -euo pipefail
build_dir=$(readlink -f "$1")
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[[ $(id -u) -eq 0 ]] || skip "the package test installs into the system and needs root"
if dpkg-query -W -f='${db:Status-Abbrev}' quorvane 2>/dev/null | grep -q '^.[^n]'; then
    skip "quorvane is installed here already; the test would replace it and then remove it"
fi
command -v runuser >/dev/null || fail "runuser is missing (util-linux)"
command -v getcap >/dev/null || fail "getcap is missing (libcap2-bin)"
command -v lintian >/dev/null || fail "lintian is missing (scripts/install-deps.sh package)"
command -v hardening-check >/dev/null ||
    fail "hardening-check is missing (devscripts; scripts/install-deps.sh package)"

work=$(mktemp -d)
chmod 755 "$work" # apt reads the package as its own user
program_pid=
installed=false
cleanup() {
    if [[ -n $program_pid ]]; then
        kill "$program_pid" 2>/dev/null || true
    fi
    if $installed; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quorvane >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Sends one request to 127.0.0.1:80 and prints everything up to the server's close.
request() {
    local answer
    exec 3<>/dev/tcp/127.0.0.1/80
    printf 'GET %s HTTP/1.1\r\nHost: localhost\r\n\r\n' "$1" >&3
    answer=$(timeout 30 cat <&3 | tr -d '\0')
    exec 3<&-
    printf '%s' "$answer"
}

echo "--- building the package"
started=$SECONDS
# cpack gives the parts of the package file the rights of the umask, so it runs with the one
# that `make package` uses.
(umask 022 && cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
package=$(echo "$work"/out/quorvane_*.deb)
[[ -f $package ]] || fail "cpack made no quorvane_*.deb"
dpkg-deb --field "$package" Depends | grep -q 'libqt6widgets6' ||
    fail "the package does not depend on the Qt runtime: $(dpkg-deb --field "$package" Depends)"

# Debian's own checks of a package, as an ordinary user (lintian advises against root). Every
# error and warning fails the test, and of the informational notes those on hardening.
echo "--- lintian"
runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME=/ \
    lintian --display-info --fail-on error,warning "$package" | tee "$work/lintian.log" ||
    fail "lintian finds errors or warnings in the package (lines E: and W: above)"
! grep -q ' hardening-' "$work/lintian.log" || fail "lintian notes missing hardening (above)"

# The program as packaged, built with Debian's hardening flags. Debian 12's C start files carry
# no control-flow protection marks, so no program linked with them can be marked as protected,
# although its own code is compiled so; that one check is left out.
echo "--- hardening-check"
dpkg-deb --extract "$package" "$work/unpacked"
hardening-check --nocfprotection "$work/unpacked/usr/lib/quorvane/quorvane" ||
    fail "the packaged program lacks hardening (lines with 'no' above)"

# The same sources give the same package: built once more in another folder, at another time and
# with a umask that would take every right from group and others, then packed as above, it must
# not differ by a byte.
echo "--- building the package again in another folder"
source_dir=$(readlink -f "$(dirname "$0")/../..")
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
(
    umask 077
    cmake -S "$source_dir" -B "$work/again" -DQUORVANE_BUILD_TESTS=OFF \
        -DCMAKE_BUILD_TYPE="$(cached CMAKE_BUILD_TYPE)" \
        -DCMAKE_CXX_COMPILER="$(cached CMAKE_CXX_COMPILER)" \
        -DCMAKE_CXX_FLAGS="$(cached CMAKE_CXX_FLAGS)" &&
        cmake --build "$work/again" -j2 --target quorvane quorvane_htdocs &&
        umask 022 && cpack --config "$work/again/CPackConfig.cmake" -B "$work/again-out"
) >"$work/again.log" 2>&1 || { tail -n 50 "$work/again.log" >&2; fail "the second build failed"; }
again=$(echo "$work"/again-out/quorvane_*.deb)
first_sum=$(sha256sum <"$package")
again_sum=$(sha256sum <"$again")
echo "sha256 ${first_sum%% *} $(basename "$package")"
echo "sha256 ${again_sum%% *} (again)"
if [[ $first_sum != "$again_sum" ]]; then
    diff <(dpkg-deb --contents "$package") <(dpkg-deb --contents "$again") >&2 || true
    dpkg-deb --extract "$again" "$work/again-unpacked"
    diff -r "$work/unpacked" "$work/again-unpacked" >&2 || true
    fail "two builds of the same sources give different packages (differences above)"
fi

echo "--- installing $(basename "$package")"
installed=true
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
dpkg-query -L quorvane >"$work/files"
program=$(readlink -f /usr/bin/quorvane)
[[ -x $program ]] || fail "/usr/bin/quorvane leads to no program"
[[ -f $(dirname "$program")/Crosstrainer/index.html ]] || fail "Crosstrainer/ is not beside $program"
cmp -s "$(dirname "$program")/Crosstrainer/index.html" "$build_dir/dist/Crosstrainer/index.html" ||
    fail "the installed start page is not the one the build put together in dist/"
[[ -f /usr/share/applications/quorvane.desktop ]] || fail "no desktop entry"
[[ -f /usr/share/icons/hicolor/scalable/apps/quorvane.svg ]] || fail "no icon"
# "URL im Browser öffnen" goes through xdg-open.
dpkg-deb --field "$package" Depends | grep -q '\bxdg-utils\b' ||
    fail "the package does not depend on xdg-utils: $(dpkg-deb --field "$package" Depends)"
capabilities=$(getcap "$program")
[[ $capabilities == *cap_net_bind_service=ep* ]] ||
    fail "the installed program cannot bind port 80: getcap says '$capabilities'"
echo "$capabilities"

if (exec 3<>/dev/tcp/127.0.0.1/80) 2>/dev/null; then
    fail "something listens on 127.0.0.1:80 already, so the program cannot be shown to"
fi

echo "--- starting the installed program as nobody on port 80"
home=$work/home
mkdir -m 700 "$home"
chown nobody "$home"
runuser -u nobody -- sh -c 'echo $$ >"$1/pid"; shift; exec "$@"' sh "$home" \
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
    /usr/bin/quorvane --bind localhost --port 80 --start >"$work/program.log" 2>&1 &
runuser_pid=$!
# Polled, not slept on: each round looks for the listening port and for an early end.
listening=false
for _ in $(seq 600); do
    [[ -z $program_pid && -s $home/pid ]] && program_pid=$(cat "$home/pid")
    if kill -0 "$runuser_pid" 2>/dev/null && (exec 3<>/dev/tcp/127.0.0.1/80) 2>/dev/null; then
        listening=true
        break
    fi
    kill -0 "$runuser_pid" 2>/dev/null || break
    sleep 0.1
done
$listening || { cat "$work/program.log" >&2; fail "the program does not listen on 127.0.0.1:80"; }
program_pid=$(cat "$home/pid")
[[ $(awk '/^Uid:/ { print $2 }' "/proc/$program_pid/status") == "$(id -u nobody)" ]] ||
    fail "the program does not run as nobody"
[[ $(readlink -f "/proc/$program_pid/exe") == "$program" ]] ||
    fail "the process on port 80 is not the installed program"

training=$(request /Crosstrainer/daten.mc)
echo "training data: $(printf '%s' "$training" | head -n 2 | tr '\r\n' '  ')…"
[[ $training == Trainingzeit\;* ]] || fail "no training data on port 80: '$training'"
page=$(request /Crosstrainer/index.html)
[[ $page == "HTTP/1.1 200 OK"* && $page == *'id="wert-Strecke"'* ]] ||
    fail "the installed start page is not served: '${page:0:200}'"

kill "$program_pid"
wait "$runuser_pid" || true
program_pid=

echo "--- the installed program where the display cannot be reached, and before its address"
display=55
while [[ -e /tmp/.X11-unix/X$display ]]; do display=$((display + 1)); done
status=0
message=$(runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY=":$display" \
    /usr/bin/quorvane --bind localhost --port 80 --start 2>&1) || status=$?
[[ $status -eq 2 && $message == "quorvane: kein Bildschirm erreichbar (DISPLAY=:$display)"* ]] ||
    fail "an unreachable display ends with $status: '$message'"
late=0
"$(dirname "$0")/../app/check-late-address.sh" /usr/bin/quorvane || late=$?
((late == 0 || late == 77)) || fail "the installed program does not wait for a late address"

echo "--- removing the package"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quorvane >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get remove failed"; }
installed=false
if dpkg-query -W -f='${db:Status-Abbrev}' quorvane 2>/dev/null | grep -q '^.[^n]'; then
    fail "dpkg still knows the package: $(dpkg-query -W -f='${db:Status-Abbrev}' quorvane)"
fi
left=()
while read -r path; do
    # Shared folders such as /usr/share/applications stay for the other packages.
    if [[ -e $path || -L $path ]] && ! [[ -d $path && ! -L $path ]]; then
        left+=("$path")
    fi
done <"$work/files"
[[ -e $(dirname "$program") ]] && left+=("$(dirname "$program")")
((${#left[@]} == 0)) || fail "left behind after removal: ${left[*]}"
echo "package ok: built, installed, served port 80 as nobody and removed in $((SECONDS - started)) s"
