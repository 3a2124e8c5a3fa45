#!/usr/bin/env bash
# The package's maintainer script with a stand-in setcap: it gives the capability where it can,
# and where it cannot it still succeeds, so that the installation completes, and says what to do.
set -euo pipefail
postinst=$1/packaging/postinst
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -x $postinst ]] || fail "$postinst is missing or not executable"

# Runs postinst with a PATH of its own, on which setcap works, refuses (as on a file system
# without extended attributes) or is missing; prints what postinst said on stderr. The stand-in
# notes its arguments in $work/calls.
run_postinst() {
    local bin=$work/$1
    mkdir -p "$bin"
    ln -sf "$(command -v cat)" "$bin/cat"
    case $1 in
    works) printf '#!/bin/sh\necho "$*" >>"%s/calls"\n' "$work" >"$bin/setcap" ;;
    refuses)
        printf '#!/bin/sh\necho "$*" >>"%s/calls"\necho "Failed to set capabilities on file '\''$2'\'' (Operation not supported)" >&2\nexit 1\n' \
            "$work" >"$bin/setcap"
        ;;
    esac
    [[ -f $bin/setcap ]] && chmod +x "$bin/setcap"
    rm -f "$work/calls"
    PATH=$bin "$(command -v sh)" "$postinst" configure 2>"$work/stderr" >/dev/null ||
        fail "postinst ended with an error where setcap $1"
    cat "$work/stderr"
}

output=$(run_postinst works)
[[ -z $output ]] || fail "postinst complained although setcap worked: $output"
program=$(awk '{ print $2 }' "$work/calls")
[[ $(cat "$work/calls") == "cap_net_bind_service=+ep /usr/lib/"*/quorvane ]] ||
    fail "setcap was called as: $(cat "$work/calls")"

for case in refuses missing; do
    output=$(run_postinst "$case")
    for part in "setcap cap_net_bind_service=+ep $program" \
        "sysctl -w net.ipv4.ip_unprivileged_port_start=80" "Firefox reads it on any port"; do
        [[ $output == *"$part"* ]] || fail "where setcap $case, postinst does not say '$part': $output"
    done
done
echo "postinst ok"
