#!/usr/bin/env bash
# Compares the program's server with Debian's nginx and with loops of 512-byte read() and send()
# calls (plain, and packed with MSG_MORE), in one run, on 127.0.0.1 only: rates, latencies, CPU per
# request by thread kind, system calls and TCP segments per request; then the peak memory while
# ten clients fetch a 200 MB .html file, and the idle program. See README.md.
#
# Usage: bench/run-comparison.sh <build-dir> [--seconds S] [--rounds N] [--idle-seconds S]
#   <build-dir>  a build with the bench tools built (target quorvane_bench_tools)
#   --seconds    length of each load run (default 5)
#   --rounds     each run is repeated this often, alternating the order of the servers; the
#                figures are the medians (default 3)
#   --idle-seconds  how long the idle program is watched (default 30)
set -euo pipefail
source "$(dirname "$0")/helpers.sh"

usage() {
    sed -n '5,11p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

[[ $# -ge 1 ]] || usage
build_dir=$(cd "$1" && pwd)
shift
seconds=5
rounds=3
idle_seconds=30
while [[ $# -gt 0 ]]; do
    case $1 in
    --seconds) seconds=$2 ;;
    --rounds) rounds=$2 ;;
    --idle-seconds) idle_seconds=$2 ;;
    *) usage ;;
    esac
    shift 2
done

tools=$build_dir/bench
for tool in quorvane_bench_loadgen quorvane_bench_harness quorvane_bench_chunkloop; do
    [[ -x $tools/$tool ]] || { echo "missing $tools/$tool: build target quorvane_bench_tools" >&2; exit 1; }
done
nginx=$(command -v nginx || true)
[[ -n $nginx ]] || nginx=/usr/sbin/nginx
[[ -x $nginx ]] || { echo "nginx is not installed: run 'make bench' or apt-get install nginx-light" >&2; exit 1; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
if awk -v load="${load_before%% *}" -v cores="$(nproc)" 'BEGIN { exit !(load > cores / 2) }'; then
    echo "note: load average ${load_before} on $(nproc) cores; the figures will be noisy" >&2
fi

work=$(mktemp -d /tmp/quorvane-bench.XXXXXX)
# nginx's workers run as an unprivileged user and must be able to read the document root.
chmod 755 "$work"
trap cleanup EXIT

# --- Document root -------------------------------------------------------------------------------
# The same files for every server: a 133-byte file (nginx's stand-in for the training data), a
# 14 KB page with CR LF line ends (the program sends an ".html" file as CR LF text, so these
# bytes go out unchanged, plus one CR LF), and 10 MB of random bytes. For our server only, a
# 200 MB .html file with LF line ends, which it sends with every LF as CR LF.
root=$work/htdocs
mkdir -p "$root"
head -c 133 /dev/zero | tr '\0' 'x' >"$root/t.txt"
awk 'BEGIN {
    for (i = 1; i <= 224; i++) {
        if (i == 1) line = "<!DOCTYPE html><html><head><title>Bench</title></head><body>"
        else if (i == 224) line = "</body></html>"
        else line = sprintf("<p>Zeile %03d: Trainingswerte und Hinweise zum Geraet</p>", i)
        while (length(line) < 62) line = line " "
        printf "%s\r\n", line
    }
}' >"$root/page.html"
head -c 10485760 /dev/urandom >"$root/big.bin"
huge_line='<p>Zeile mit Trainingswerten und Hinweisen zum Geraet</p>'
huge_lines=$((200000000 / (${#huge_line} + 1)))
yes "$huge_line" | head -n "$huge_lines" >"$root/huge.html" || true
chmod 644 "$root"/*
chmod 755 "$root"
page_bytes=$(stat -c %s "$root/page.html")
big_bytes=$(stat -c %s "$root/big.bin")
huge_bytes=$(stat -c %s "$root/huge.html")
# Every LF becomes CR LF, and the answer's last line adds one more CR LF.
huge_body=$((huge_bytes + huge_lines + 2))

# --- Helpers ----------------------------------------------------------------------------------------
loadgen() { "$tools/quorvane_bench_loadgen" "$@"; }


# --- Servers ----------------------------------------------------------------------------------------
QT_QPA_PLATFORM=offscreen "$tools/quorvane_bench_harness" "$root" >"$work/harness.out" \
    2>"$work/harness.err" &
harness_pid=$!
pids+=("$harness_pid")
wait_for_lines "$work/harness.out" '^port=' 1 60
harness_port=$(sed -n 's/^port=//p' "$work/harness.out")
harness_windows=0
harness_begun=0

"$tools/quorvane_bench_chunkloop" "$root/big.bin" 10 >"$work/chunkloop.out" &
chunkloop_pid=$!
pids+=("$chunkloop_pid")
wait_for_lines "$work/chunkloop.out" '^port=' 1 30
chunkloop_port=$(sed -n 's/^port=//p' "$work/chunkloop.out")

"$tools/quorvane_bench_chunkloop" "$root/big.bin" 10 packed >"$work/packloop.out" &
packloop_pid=$!
pids+=("$packloop_pid")
wait_for_lines "$work/packloop.out" '^port=' 1 30
packloop_port=$(sed -n 's/^port=//p' "$work/packloop.out")

nginx_port=$(loadgen --free-port)
mkdir -p "$work/nginx"
cat >"$work/nginx/nginx.conf" <<EOF
daemon off;
master_process on;
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    keepalive_timeout 0;
    sendfile on;
    tcp_nopush on;
    types { text/html html; text/plain txt; }
    default_type application/octet-stream;
    client_body_temp_path $work/nginx/client_body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen 127.0.0.1:$nginx_port;
        root $root;
    }
}
EOF
"$nginx" -p "$work/nginx/" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
nginx_pid=$!
pids+=("$nginx_pid")
deadline=$((SECONDS + 30))
until [[ $(value ok "$(loadgen --port "$nginx_port" --path /t.txt --concurrency 1 --seconds 0.001 \
    --warm-up 0 --timeout 1 2>/dev/null || true)") == 1 ]]; do
    [[ $SECONDS -lt $deadline ]] || { echo "nginx did not start" >&2; cat "$work/nginx/error.log" >&2; exit 1; }
    sleep 0.1
done

# nginx's master and its worker processes, whose CPU time counts as nginx's.
nginx_pids="$nginx_pid $(cat /proc/"$nginx_pid"/task/*/children 2>/dev/null || true)"

# --- Load runs --------------------------------------------------------------------------------------
results=$work/results
mkdir -p "$results"

# cpu_snapshot <pid>...: one line per thread: its id, its kind and its CPU time in ns so far
# (schedstat). Kinds by the names our server gives its threads; the main thread is the UI thread.
cpu_snapshot() {
    local pid task comm ns rest kind
    for pid in "$@"; do
        for task in /proc/"$pid"/task/*; do
            { read -r comm <"$task/comm" && read -r ns rest <"$task/schedstat"; } 2>/dev/null ||
                continue
            case $comm in
            quorvane-listen) kind=listen ;;
            quorvane-worker) kind=workers ;;
            *) [[ ${task##*/} == "$pid" ]] && kind=ui || kind=other ;;
            esac
            echo "${task##*/} $kind $ns"
        done
    done
}

# cpu_spent <before file> <after file>: "cpu_<kind>_ns=N ... cpu_total_ns=N" between the two
# snapshots; a thread that appeared in between counts from zero. %.0f, as mawk caps %d at 2^31.
cpu_spent() {
    awk 'NR == FNR { before[$1] = $3; next }
         { spent[$2] += $3 - before[$1]; total += $3 - before[$1] }
         END { printf "cpu_listen_ns=%.0f cpu_workers_ns=%.0f cpu_ui_ns=%.0f cpu_other_ns=%.0f cpu_total_ns=%.0f",
                      spent["listen"], spent["workers"], spent["ui"], spent["other"], total }' "$1" "$2"
}

# The system's count of TCP segments sent, both ends of every loopback connection.
out_segments() {
    awk '$1 == "Tcp:" { if (!names) { for (i = 2; i <= NF; i++) if ($i == "OutSegs") col = i; names = 1 } else print $col }' /proc/net/snmp
}

# The system's count of connection attempts dropped because a listen queue was full.
listen_drops() {
    awk '$1 == "TcpExt:" { if (!names) { for (i = 2; i <= NF; i++) if ($i == "ListenDrops") col = i; names = 1 } else print $col }' /proc/net/netstat
}

# run_load <server> <port> <path> <concurrency> <expected body bytes or -> <result file>
run_load() {
    local server=$1 port=$2 path=$3 concurrency=$4 expect=$5 file=$6
    local expect_args=()
    [[ $expect == - ]] || expect_args=(--expect-body "$expect")
    if [[ $server == ours ]]; then
        kill -USR2 "$harness_pid"
        harness_begun=$((harness_begun + 1))
        wait_for_lines "$work/harness.out" '^begun' "$harness_begun" 30
    fi
    local drops_before figures server_pids=()
    case $server in
    ours) server_pids=("$harness_pid") ;;
    nginx) server_pids=($nginx_pids) ;;
    chunkloop) server_pids=("$chunkloop_pid") ;;
    packloop) server_pids=("$packloop_pid") ;;
    esac
    drops_before=$(listen_drops)
    cpu_snapshot "${server_pids[@]}" >"$file.cpu0"
    figures=$(loadgen --port "$port" --path "$path" --concurrency "$concurrency" \
        --seconds "$seconds" "${expect_args[@]}")
    cpu_snapshot "${server_pids[@]}" >"$file.cpu1"
    # System-wide, but on this otherwise quiet loopback it is the server under test.
    echo "$figures listen_drops=$(($(listen_drops) - drops_before)) $(cpu_spent "$file.cpu0" "$file.cpu1")" >"$file"
    if [[ $server == ours ]]; then
        kill -USR1 "$harness_pid"
        harness_windows=$((harness_windows + 1))
        wait_for_lines "$work/harness.out" '^window ' "$harness_windows" 30
        grep '^window ' "$work/harness.out" | tail -n 1 >"$file.window"
    fi
}

# Scenario: name, our path, our expected body, nginx path, nginx expected body.
scenarios=(
    "training|/daten.mc|-|/t.txt|133"
    "page|/page.html|$((page_bytes + 2))|/page.html|$page_bytes"
    "big|/big.bin|$big_bytes|/big.bin|$big_bytes"
)

# The UI thread's share without any request, its 5 ms lag probe included, so that the UI column
# of the CPU figures can be read: that share is spread over however many requests a run makes.
kill -USR2 "$harness_pid"
harness_begun=$((harness_begun + 1))
wait_for_lines "$work/harness.out" '^begun' "$harness_begun" 30
# The length of the measurement, not a synchronisation.
sleep "$seconds"
kill -USR1 "$harness_pid"
harness_windows=$((harness_windows + 1))
wait_for_lines "$work/harness.out" '^window ' "$harness_windows" 30
quiet_window=$(grep '^window ' "$work/harness.out" | tail -n 1)

echo "Load runs: ${rounds} round(s) of ${seconds} s each ..." >&2
for round in $(seq 1 "$rounds"); do
    for scenario in "${scenarios[@]}"; do
        IFS='|' read -r name our_path our_expect nginx_path nginx_expect <<<"$scenario"
        for concurrency in 1 10; do
            servers=(ours nginx)
            [[ $name == big ]] && servers+=(chunkloop packloop)
            # Alternate the order, so that a drift of the machine's load favours no one.
            if ((round % 2 == 0)); then
                servers=($(printf '%s\n' "${servers[@]}" | tac))
            fi
            for server in "${servers[@]}"; do
                file=$results/$name-c$concurrency-$server-r$round
                case $server in
                ours) run_load ours "$harness_port" "$our_path" "$concurrency" "$our_expect" "$file" ;;
                nginx) run_load nginx "$nginx_port" "$nginx_path" "$concurrency" "$nginx_expect" "$file" ;;
                chunkloop) run_load chunkloop "$chunkloop_port" /big.bin "$concurrency" "$big_bytes" "$file" ;;
                packloop) run_load packloop "$packloop_port" /big.bin "$concurrency" "$big_bytes" "$file" ;;
                esac
                echo "  round $round $name c=$concurrency $server: $(cat "$file")" >&2
            done
        done
    done
done

# --- System calls, context switches and segments per request -------------------------------------
# Separate short runs, so that counting disturbs none of the figures above. perf counts the
# server's processes only; the segments are the system's, so they include the load generator's
# own (SYN, request, acknowledgements) as they do for every server.
census_seconds=3
perf_usable=0
if command -v perf >/dev/null &&
    perf stat -x, -o /dev/null -e raw_syscalls:sys_enter,context-switches -- true 2>/dev/null; then
    perf_usable=1
else
    echo "note: perf cannot count system calls here; those columns stay empty" >&2
fi

# census <server> <port> <path> <concurrency> <expected body bytes or -> <result file>
census() {
    local server=$1 port=$2 path=$3 concurrency=$4 expect=$5 file=$6
    local expect_args=() server_pids segments_before figures syscalls=nan switches=nan
    [[ $expect == - ]] || expect_args=(--expect-body "$expect")
    case $server in
    ours) server_pids=$harness_pid ;;
    nginx) server_pids=$nginx_pids ;;
    chunkloop) server_pids=$chunkloop_pid ;;
    packloop) server_pids=$packloop_pid ;;
    esac
    local run=("$tools/quorvane_bench_loadgen" --port "$port" --path "$path" --concurrency "$concurrency"
        --seconds "$census_seconds" "${expect_args[@]}")
    segments_before=$(out_segments)
    if ((perf_usable)); then
        figures=$(perf stat -x, -o "$file.perf" -e raw_syscalls:sys_enter,context-switches \
            -p "$(tr -s ' ' ',' <<<"${server_pids% }")" -- "${run[@]}")
        syscalls=$(awk -F, '$3 == "raw_syscalls:sys_enter" { print $1 }' "$file.perf")
        switches=$(awk -F, '$3 == "context-switches" { print $1 }' "$file.perf")
    else
        figures=$("${run[@]}")
    fi
    echo "$figures segments=$(($(out_segments) - segments_before)) syscalls=$syscalls switches=$switches" >"$file"
    echo "  census $(basename "$file"): $(cat "$file")" >&2
}

echo "Counting system calls and segments, ${census_seconds} s per run ..." >&2
for scenario in "${scenarios[@]}"; do
    IFS='|' read -r name our_path our_expect nginx_path nginx_expect <<<"$scenario"
    for concurrency in 1 10; do
        census ours "$harness_port" "$our_path" "$concurrency" "$our_expect" "$results/census-$name-c$concurrency-ours"
        census nginx "$nginx_port" "$nginx_path" "$concurrency" "$nginx_expect" "$results/census-$name-c$concurrency-nginx"
        if [[ $name == big ]]; then
            census chunkloop "$chunkloop_port" /big.bin "$concurrency" "$big_bytes" "$results/census-$name-c$concurrency-chunkloop"
            census packloop "$packloop_port" /big.bin "$concurrency" "$big_bytes" "$results/census-$name-c$concurrency-packloop"
        fi
    done
done

status_kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$harness_pid/status"; }

# --- Idle program -----------------------------------------------------------------------------------
# After the load, with the window open and the server listening: CPU time and resident memory.
clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { sed 's/.*) //' "/proc/$harness_pid/stat" | awk '{ print $12 + $13 }'; }
echo "Watching the idle program for ${idle_seconds} s ..." >&2
idle_start_ticks=$(cpu_ticks)
idle_start_time=$(date +%s.%N)
rss_max=0
for _ in $(seq 1 "$idle_seconds"); do
    # Sampling interval of the measurement, not a synchronisation.
    sleep 1
    rss=$(status_kib VmRSS)
    ((rss > rss_max)) && rss_max=$rss
done
idle_end_ticks=$(cpu_ticks)
idle_end_time=$(date +%s.%N)

# --- Peak memory: ten clients fetch the 200 MB .html file at once ----------------------------------
# Last, after the idle program was watched. The peak so far is kept; then the kernel's record of
# the peak is reset (clear_refs 5), so that what follows shows this case alone.
load_peak_kib=$(status_kib VmHWM)
echo "Ten clients fetching the ${huge_bytes}-byte .html file at once ..." >&2
huge_reset=yes
echo 5 >"/proc/$harness_pid/clear_refs" 2>/dev/null || huge_reset=no
huge_rss_before=$(status_kib VmRSS)
huge_figures=$(loadgen --port "$harness_port" --path /huge.html --concurrency 10 --seconds 1 \
    --warm-up 0 --timeout 600 --expect-body "$huge_body")
huge_peak_kib=$(status_kib VmHWM)
huge_rss_after=$(status_kib VmRSS)
echo "  huge: $huge_figures" >&2

# --- Report -----------------------------------------------------------------------------------------
# figure <key> <scenario> <concurrency> <server>: the median of a figure over the rounds.
figure() {
    local values=() round
    for round in $(seq 1 "$rounds"); do
        values+=("$(value "$1" "$(cat "$results/$2-c$3-$4-r$round")")")
    done
    median "${values[@]}"
}
# ratios <key> <scenario> <concurrency> <server a> <server b>: a/b of each round, one a line.
ratios() {
    local round a b
    for round in $(seq 1 "$rounds"); do
        a=$(value "$1" "$(cat "$results/$2-c$3-$4-r$round")")
        b=$(value "$1" "$(cat "$results/$2-c$3-$5-r$round")")
        awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "%.3f\n", a / b; else print "nan" }'
    done
}
# ratio <same arguments>: the median of the rounds' ratios; ratio_range: their lowest and highest.
ratio() { median $(ratios "$@"); }
ratio_range() { ratios "$@" | sort -g | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%.2f-%.2f", low, high }'; }
# sum_of <key> <scenario> <concurrency> <server>: a count summed over the rounds.
sum_of() {
    local total=0 round
    for round in $(seq 1 "$rounds"); do
        total=$((total + $(value "$1" "$(cat "$results/$2-c$3-$4-r$round")")))
    done
    echo "$total"
}
errors_of() { sum_of errors "$@"; }
# stalls_of <scenario> <concurrency> <server>: requests of a second or more / dropped attempts.
stalls_of() { echo "$(sum_of over_1s "$@")/$(sum_of listen_drops "$@")"; }
# check <value> <op> <limit>: PASS or MISS.
check() { awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN { ok = (op == ">=") ? v >= l : (op == "<=") ? v <= l : v < l; print ok ? "PASS" : "MISS" }'; }
# per_request_us <kind> <scenario> <concurrency> <server>: median over the rounds of the CPU
# time of that kind of thread per request sent, in µs.
per_request_us() {
    local values=() round line
    for round in $(seq 1 "$rounds"); do
        line=$(cat "$results/$2-c$3-$4-r$round")
        values+=("$(awk -v ns="$(value "cpu_$1_ns" "$line")" -v n="$(value sent "$line")" \
            'BEGIN { if (n > 0) printf "%.2f", ns / n / 1000; else print "nan" }')")
    done
    median "${values[@]}"
}
# census_per_request <key> <scenario> <concurrency> <server>: a census count per request sent.
census_per_request() {
    local line
    line=$(cat "$results/census-$2-c$3-$4")
    awk -v c="$(value "$1" "$line")" -v n="$(value sent "$line")" \
        'BEGIN { if (n > 0 && c != "nan" && c != "") printf "%.1f", c / n; else print "-" }'
}
# all_pass <verdict>...: PASS when every one is PASS.
all_pass() { [[ " $* " != *" MISS "* ]] && echo PASS || echo MISS; }

echo
echo "Quorvane server benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -r)"
echo "CPU: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "nginx: $("$nginx" -v 2>&1 | sed 's/.*version: //'), worker_processes auto, keep-alive off, access log off, sendfile on"
echo "Load average before: ${load_before}; at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "${rounds} round(s) of ${seconds} s per figure; figures are medians over the rounds"
echo
printf '%-24s %4s %9s %9s %6s %10s %9s %9s %6s %6s %9s %6s\n' \
    "Requests/s and p99" conc "ours/s" "nginx/s" ratio "(rounds)" "ours p99" "ngx p99" ratio errors \
    "ours >1s" target
for name in training page; do
    label=$([[ $name == training ]] && echo "training data vs 133 B" || echo "14 KB .html page")
    rate_target=$([[ $name == training ]] && echo 1.1 || echo 1.0)
    for concurrency in 1 10; do
        rps_ratio=$(ratio rps "$name" "$concurrency" ours nginx)
        p99_ratio=$(ratio p99_ms "$name" "$concurrency" ours nginx)
        verdict=$(all_pass "$(check "$rps_ratio" '>=' "$rate_target")" "$(check "$p99_ratio" '<=' 1.0)")
        printf '%-24s %4s %9.0f %9.0f %5.2fx %10s %7.2fms %7.2fms %5.2fx %6s %9s %6s\n' "$label" \
            "$concurrency" "$(figure rps "$name" "$concurrency" ours)" \
            "$(figure rps "$name" "$concurrency" nginx)" "$rps_ratio" \
            "$(ratio_range rps "$name" "$concurrency" ours nginx)" \
            "$(figure p99_ms "$name" "$concurrency" ours)" \
            "$(figure p99_ms "$name" "$concurrency" nginx)" "$p99_ratio" \
            "$(($(errors_of "$name" "$concurrency" ours) + $(errors_of "$name" "$concurrency" nginx)))" \
            "$(stalls_of "$name" "$concurrency" ours)" "$verdict"
    done
done
echo "(target: requests/s at least 1.1x nginx's for the training data and 1.0x for the page, p99 at"
echo " most nginx's; ours >1s: our requests that took a second or more / connection attempts dropped"
echo " by a full listen queue during our runs, summed over the rounds)"
echo
echo "CPU time per request in µs, by thread kind (schedstat of every thread, around each run)"
printf '%-24s %4s %8s %8s %8s %8s %8s %8s %6s %6s\n' "" conc ours listen workers UI other nginx \
    ratio target
for name in training page; do
    for concurrency in 1 10; do
        ours_us=$(per_request_us total "$name" "$concurrency" ours)
        nginx_us=$(per_request_us total "$name" "$concurrency" nginx)
        printf '%-24s %4s %8s %8s %8s %8s %8s %8s %5.2fx %6s\n' "$name" "$concurrency" "$ours_us" \
            "$(per_request_us listen "$name" "$concurrency" ours)" \
            "$(per_request_us workers "$name" "$concurrency" ours)" \
            "$(per_request_us ui "$name" "$concurrency" ours)" \
            "$(per_request_us other "$name" "$concurrency" ours)" "$nginx_us" \
            "$(awk -v a="$ours_us" -v b="$nginx_us" 'BEGIN { printf "%.3f", (b > 0) ? a / b : 0 }')" \
            "$(check "$ours_us" '<=' "$nginx_us")"
    done
done
echo "(listen: the listening thread; workers: the ten workers; UI: the window's thread, which takes"
echo " the event log entries; other: Qt's helper threads. nginx: master and workers.)"
printf '(without requests the UI thread uses %.1f%% of a core, the 5 ms lag probe of this benchmark\n' \
    "$(awk -v c="$(value ui_cpu_s "$quiet_window")" -v w="$(value wall_s "$quiet_window")" 'BEGIN { print 100 * c / w }')"
echo " included; that share counts in the UI column, spread over the requests of each run)"
echo
printf '%-24s %4s %7s %8s %8s %7s %9s %10s %9s %10s %6s %8s %6s\n' "10 MB file, MiB/s" conc ours \
    "512 loop" packed nginx "ours/loop" "(rounds)" "ours/pack" "(rounds)" errors "ours>1s" target
for concurrency in 1 10; do
    loop_ratio=$(ratio mib_s big "$concurrency" ours chunkloop)
    pack_ratio=$(ratio mib_s big "$concurrency" ours packloop)
    printf '%-24s %4s %7.0f %8.0f %8.0f %7.0f %8.2fx %10s %8.2fx %10s %6s %8s %6s\n' "10 MB binary file" \
        "$concurrency" "$(figure mib_s big "$concurrency" ours)" \
        "$(figure mib_s big "$concurrency" chunkloop)" "$(figure mib_s big "$concurrency" packloop)" \
        "$(figure mib_s big "$concurrency" nginx)" \
        "$loop_ratio" "$(ratio_range mib_s big "$concurrency" ours chunkloop)" \
        "$pack_ratio" "$(ratio_range mib_s big "$concurrency" ours packloop)" \
        "$(($(errors_of big "$concurrency" ours) + $(errors_of big "$concurrency" chunkloop) + $(errors_of big "$concurrency" packloop) + $(errors_of big "$concurrency" nginx)))" \
        "$(stalls_of big "$concurrency" ours)" \
        "$(all_pass "$(check "$loop_ratio" '>=' 1.5)" "$(check "$pack_ratio" '>=' 0.95)")"
done
echo "(target: at least 1.5x the plain 512-byte loop and 0.95x the loop that packs its chunks with"
echo " MSG_MORE as ours does; nginx sends the file with sendfile and is shown for information)"
echo
echo "Per request, from separate ${census_seconds}-s runs: system calls and context switches of the"
echo "server's processes (perf stat), TCP segments on loopback (both ends, the load generator's own"
echo "included, the same for every server)"
printf '%-24s %4s %-10s %10s %10s %10s\n' "" conc server syscalls switches segments
for name in training page big; do
    servers=(ours nginx)
    [[ $name == big ]] && servers+=(chunkloop packloop)
    for concurrency in 1 10; do
        for server in "${servers[@]}"; do
            printf '%-24s %4s %-10s %10s %10s %10s\n' "$name" "$concurrency" "$server" \
                "$(census_per_request syscalls "$name" "$concurrency" "$server")" \
                "$(census_per_request switches "$name" "$concurrency" "$server")" \
                "$(census_per_request segments "$name" "$concurrency" "$server")"
        done
    done
done
echo "(chunkloop: the plain 512-byte loop; packloop: the same with MSG_MORE)"
echo
echo "Event log hand-over during our runs (last round): requests sent (warm-up included), entries"
echo "applied on the UI thread when the run ended, the UI thread's share of one core, and how late"
echo "its event loop ran a 5 ms timer"
printf '%-24s %4s %9s %9s %8s %9s %9s %9s\n' "" conc requests applied backlog "UI CPU" "lag p99" "lag max"
for name in training page big; do
    for concurrency in 1 10; do
        file=$results/$name-c$concurrency-ours-r$rounds
        window=$(cat "$file.window")
        requests=$(value sent "$(cat "$file")")
        applied=$(value applied "$window")
        printf '%-24s %4s %9s %9s %8s %8.0f%% %7.2fms %7.2fms\n' "$name" "$concurrency" \
            "$requests" "$applied" "$((requests - applied))" \
            "$(awk -v c="$(value ui_cpu_s "$window")" -v w="$(value wall_s "$window")" 'BEGIN { print 100 * c / w }')" \
            "$(value lag_p99_ms "$window")" "$(value lag_max_ms "$window")"
    done
done
echo
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }'; }
# Every answer whole, and at least one per client: a client whose answer came within the second
# fetches the file again, which is still ten at once.
huge_answers_whole() {
    local ok requests
    ok=$(value ok "$1")
    requests=$(value requests "$1")
    [[ $ok == "$requests" && $ok -ge 10 ]] && echo PASS || echo MISS
}
huge_peak_mb=$(mb "$huge_peak_kib")
echo "Ten clients fetching the ${huge_bytes}-byte .html file at once:"
echo "  $(value ok "$huge_figures") of $(value requests "$huge_figures") answers whole (${huge_body} bytes of body each), $(value elapsed_s "$huge_figures") s"
if [[ $huge_reset == yes ]]; then
    printf '  peak resident memory %s MB (before: %s MB, after: %s MB) (target < 100 MB): %s\n' \
        "$huge_peak_mb" "$(mb "$huge_rss_before")" "$(mb "$huge_rss_after")" \
        "$(all_pass "$(check "$huge_peak_mb" '<' 100)" \
            "$(huge_answers_whole "$huge_figures")")"
else
    echo "  peak resident memory ${huge_peak_mb} MB over the whole run (the peak could not be reset)"
fi
echo
idle_cpu=$(awk -v t0="$idle_start_ticks" -v t1="$idle_end_ticks" -v s0="$idle_start_time" \
    -v s1="$idle_end_time" -v hz="$clock_ticks" 'BEGIN { printf "%.2f", 100 * (t1 - t0) / hz / (s1 - s0) }')
rss_mb=$(mb "$rss_max")
printf 'Idle program over %s s, window open (offscreen), after the load:\n' "$idle_seconds"
printf '  CPU %s%% of one core (target < 1%%): %s\n' "$idle_cpu" "$(check "$idle_cpu" '<' 1)"
printf '  resident memory %s MB at most (target < 60 MB): %s; peak during the rate runs %s MB\n' \
    "$rss_mb" "$(check "$rss_mb" '<' 60)" "$(mb "$load_peak_kib")"
