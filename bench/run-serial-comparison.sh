#!/usr/bin/env bash
# The training data answer fed by a device on the serial link against the simulated one, and with
# the device's workouts recorded against without: three real windows (the benchmark harness), two
# of them with --serial, each on a pseudo-terminal of a device simulator of its own that sends ten
# records a second of a workout in time lapse, and one of these recording it (--workouts); the
# same load on /daten.mc against each, on 127.0.0.1 only. See README.md.
#
# Usage: bench/run-serial-comparison.sh <build-dir> [--seconds S] [--rounds N]
#   <build-dir>  a build with the bench tools built (target quorvane_bench_tools)
#   --seconds    length of each load run (default 5)
#   --rounds     each run is repeated this often, alternating the order; medians (default 3)
set -euo pipefail
source "$(dirname "$0")/helpers.sh"

usage() {
    sed -n '7,10p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

[[ $# -ge 1 ]] || usage
build_dir=$(cd "$1" && pwd)
shift
seconds=5
rounds=3
while [[ $# -gt 0 ]]; do
    case $1 in
    --seconds) seconds=$2 ;;
    --rounds) rounds=$2 ;;
    *) usage ;;
    esac
    shift 2
done

tools=$build_dir/bench
simulator=$build_dir/tools/quorvane-device-sim
for tool in "$tools/quorvane_bench_loadgen" "$tools/quorvane_bench_harness" "$simulator"; do
    [[ -x $tool ]] || { echo "missing $tool: build target quorvane_bench_tools" >&2; exit 1; }
done

work=$(mktemp -d /tmp/quorvane-serial-bench.XXXXXX)
trap cleanup EXIT

# The simulators' input stays open (and empty), so that they wait for commands until they are
# ended. A device is read by one program only, so the recording window has its own.
mkfifo "$work/commands"
for device in device recorded; do
    "$simulator" --takt 100 --zeitraffer 20 "$work/$device" <"$work/commands" \
        >"$work/$device.out" 2>&1 &
    pids+=("$!")
done
exec 3>"$work/commands"
wait_for_lines "$work/device.out" '^Gerät bereit' 1 30
wait_for_lines "$work/recorded.out" '^Gerät bereit' 1 30

mkdir -p "$work/htdocs"
# Started in this shell, not in a command substitution, so that cleanup knows them and ends
# them; the outputs are named apart from the simulator's.
start_harness() {
    local name=$1
    shift
    QT_QPA_PLATFORM=offscreen "$tools/quorvane_bench_harness" "$work/htdocs" "$@" \
        >"$work/harness-$name.out" 2>"$work/harness-$name.err" &
    pids+=("$!")
}
harness_port() {
    wait_for_lines "$work/harness-$1.out" '^port=' 1 60
    sed -n 's/^port=//p' "$work/harness-$1.out"
}
start_harness simulation
start_harness device --serial "$work/device"
start_harness recording --serial "$work/recorded" --workouts "$work/workouts"
declare -A ports
ports[simulation]=$(harness_port simulation)
ports[device]=$(harness_port device)
ports[recording]=$(harness_port recording)
# The device's values, not the simulation's pulse of 92, before anything is measured.
for source in device recording; do
    for _ in $(seq 1 100); do
        exec 4<>/dev/tcp/127.0.0.1/"${ports[$source]}"
        printf 'GET /daten.mc HTTP/1.0\r\n\r\n' >&4
        body=$(cat <&4)
        exec 4>&-
        [[ $body == *"Puls;"* && $body != *"Keine Daten vom Gerät"* ]] && break
        sleep 0.1
    done
    [[ $body != *"Keine Daten vom Gerät"* ]] || { echo "the $source device sends no values" >&2; exit 1; }
done
# A workout in progress, kept in its journal, while the load runs.
for _ in $(seq 1 100); do
    compgen -G "$work/workouts/*.journal" >/dev/null && break
    sleep 0.1
done
compgen -G "$work/workouts/*.journal" >/dev/null || { echo "no workout is recorded" >&2; exit 1; }

declare -A rps p99
echo "Training data, ${rounds} round(s) of ${seconds} s per figure; medians" >&2
for round in $(seq 1 "$rounds"); do
    for concurrency in 1 10; do
        order=(simulation device recording)
        ((round % 2 == 0)) && order=(recording device simulation)
        for source in "${order[@]}"; do
            figures=$("$tools/quorvane_bench_loadgen" --port "${ports[$source]}" --path /daten.mc \
                --concurrency "$concurrency" --seconds "$seconds")
            echo "  round $round c=$concurrency $source: $figures" >&2
            rps[$source-$concurrency]+=" $(value rps "$figures")"
            p99[$source-$concurrency]+=" $(value p99_ms "$figures")"
        done
    done
done

echo
# compare <label> <base> <other>: the other's rate against the base's, within 5 %.
compare() {
    local concurrency base_rps other_rps base_p99 other_p99 ratio verdict
    for concurrency in 1 10; do
        base_rps=$(median ${rps[$2-$concurrency]})
        other_rps=$(median ${rps[$3-$concurrency]})
        base_p99=$(median ${p99[$2-$concurrency]})
        other_p99=$(median ${p99[$3-$concurrency]})
        ratio=$(awk -v a="$other_rps" -v b="$base_rps" 'BEGIN { printf "%.2f", a / b }')
        verdict=$(awk -v r="$ratio" 'BEGIN { print (r >= 0.95) ? "PASS" : "MISS" }')
        printf '%-28s %4s %11.0f %11.0f %5.2fx %8.3fms %8.3fms %6s\n' "$1" "$concurrency" \
            "$base_rps" "$other_rps" "$ratio" "$base_p99" "$other_p99" "$verdict"
    done
}
printf '%-28s %4s %11s %11s %6s %10s %10s %6s\n' "Training data /daten.mc" conc "base/s" \
    "other/s" ratio "base p99" "other p99" target
compare "with --serial vs simulated" simulation device
compare "recording vs not recording" device recording
echo "(target: the answer fed by the device at least as fast as the simulated one, and the one of"
echo " the recording window as fast as the one without, within the 5 % that rounds of one server"
echo " differ by here; each device sends 10 records a second)"
