# Helpers shared by the benchmark scripts; sourced, not run.

# wait_for_lines <file> <pattern> <count> <seconds>: until the file holds <count> matching lines.
wait_for_lines() {
    local deadline=$((SECONDS + $4))
    while [[ $(grep -c -- "$2" "$1" 2>/dev/null || true) -lt $3 ]]; do
        if [[ $SECONDS -ge $deadline ]]; then
            echo "timed out waiting for '$2' in $1" >&2
            cat "$1" >&2 || true
            return 1
        fi
        sleep 0.05
    done
}

# value <key> <line>: the value of key=value in a line of figures.
value() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }

# median <values...>
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Background processes started by a script, ended with it; `work` is its temporary folder.
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
