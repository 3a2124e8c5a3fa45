#!/usr/bin/env bash
# The real program with the system's own host lookup, in a private network namespace: started
# with --bind for an address that the machine does not have yet, as at login before the network
# is up, it waits; once the address is given to an interface, it serves on it. Nothing leaves the
# namespace. Root only; skipped elsewhere (exit code 77).
set -euo pipefail
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

if [[ ${1:-} != --inside ]]; then
    program=$(readlink -f "$1")
    [[ $(id -u) -eq 0 ]] || skip "a private network namespace needs root"
    unshare -n true 2>/dev/null || skip "no private network namespace here"
    exec unshare -n "$0" --inside "$program"
fi
program=$2

address=192.0.2.20 # a documentation address, and only in this namespace
port=29017
interface=quorvane0
ip link set lo up
# An interface that is up but has no address yet: the network has not come.
ip link add "$interface" type bridge || skip "no bridge interface in this namespace"
ip link set "$interface" up

work=$(mktemp -d)
program_pid=
cleanup() {
    if [[ -n $program_pid ]]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

listens() { (exec 3<>"/dev/tcp/$address/$port") 2>/dev/null; }

QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work "$program" --bind "$address" --port "$port" \
    --start >"$work/out" 2>"$work/err" &
program_pid=$!
# Polled: the program says that it waits once its window is open.
waiting=false
for _ in $(seq 600); do
    if grep -q "warte bis zu 120 s auf Adresse $address" "$work/err"; then
        waiting=true
        break
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
$waiting || { cat "$work/err" >&2; fail "the program does not wait for $address"; }
listens && fail "something listens on $address:$port before the address exists"

echo "--- the network comes: $address on $interface"
ip addr add "$address/24" dev "$interface"
listening=false
for _ in $(seq 600); do
    if listens; then
        listening=true
        break
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
$listening || { cat "$work/err" >&2; fail "the program does not serve on $address:$port"; }

exec 3<>"/dev/tcp/$address/$port"
printf 'GET /Crosstrainer/daten.mc HTTP/1.1\r\n\r\n' >&3
answer=$(timeout 30 cat <&3 | tr -d '\0')
exec 3<&-
[[ $answer == Trainingzeit\;* ]] || fail "no training data on $address:$port: '$answer'"
echo "late address ok: waited for $address, then served the training data on it"
