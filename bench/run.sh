#!/bin/sh
# Runs every benchmark and prints the table of figures: the Google Benchmark
# programs for the in-process figures, then the whole-process figures of a
# real kalvane in a private home. Each figure is set against a baseline
# measured in this same run.
#   sh bench/run.sh [BUILD_DIR]
# BENCH_IDLE_SECONDS (default 20) is the window of the idle figure;
# BENCH_REPETITIONS (default 3) how often each Google Benchmark is repeated
# (its median counts).
set -u

BUILD=${1:-build}
BIN=$BUILD/bin
IDLE_SECONDS=${BENCH_IDLE_SECONDS:-20}
REPETITIONS=${BENCH_REPETITIONS:-3}
LIBRARY_SIZE=100000
LOGS=$BUILD/bench-logs
FIGURES=$LOGS/figures.tsv

say() { printf '%s\n' "$*" >&2; }

# --- what is needed ---------------------------------------------------------

if ! cmake --build "$BUILD" --target benchmarks -j "${JOBS:-2}" >/dev/null 2>"$BUILD/bench-build.err"; then
  say "bench: the benchmarks are not built (is Google Benchmark, Debian's libbenchmark-dev,"
  say "bench: installed? configure again with -DKALVANE_BENCH=ON). Build errors:"
  tail -20 "$BUILD/bench-build.err" >&2
  exit 1
fi
rm -rf "$LOGS"
mkdir -p "$LOGS"
: >"$FIGURES"

# A figure measured here, in the programs' own line form.
figure() { printf 'FIGURE\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$FIGURES"; }
missing() { figure "$1" - - - - "n/a: $2"; }
# awk arithmetic, printed with the given format.
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
holds() { if [ "$(awk "BEGIN { print ($1) ? 1 : 0 }")" = 1 ]; then echo holds; else echo MISSED; fi; }

# --- in-process figures ---------------------------------------------------------

# One Google Benchmark program, its figures added to the table.
run_program() {
  say "bench: $1 ..."
  "$BIN/bench_$1" --benchmark_repetitions="$REPETITIONS" \
    --benchmark_report_aggregates_only=true >"$LOGS/$1.log" 2>&1
  grep '^FIGURE' "$LOGS/$1.log" >>"$FIGURES"
  grep -q '^FIGURE' "$LOGS/$1.log" || missing "bench_$1" "did not finish (see $LOGS/$1.log)"
}

for program in message round_trip poll settings status; do
  run_program "$program"
done

say "bench: 50 concurrent clients ..."
"$BIN/bench-concurrent-clients" >"$LOGS/clients.log" 2>&1
grep '^FIGURE' "$LOGS/clients.log" >>"$FIGURES"
grep -q '^FIGURE' "$LOGS/clients.log" || missing "bench-concurrent-clients" "did not finish (see $LOGS/clients.log)"

say "bench: output of a 32 MB run and of 100 Commands printing ..."
"$BIN/bench-output-flood" >"$LOGS/output.log" 2>&1
grep '^FIGURE' "$LOGS/output.log" >>"$FIGURES"

say "bench: system calls of idle polls ..."
POLL_FIGURE="System calls of 1,000,000 polls of idle Commands"
if command -v strace >/dev/null 2>&1; then
  strace -f -o "$LOGS/poll.strace" "$BIN/bench-poll-syscalls" >/dev/null 2>&1
  # The polls run between the program's two getppid calls.
  calls=$(awk '/getppid/ { marks++; next } marks == 1 { calls++ } END { print (marks == 2) ? calls + 0 : -1 }' "$LOGS/poll.strace")
  if [ "$calls" -ge 0 ]; then
    figure "$POLL_FIGURE" "$calls calls" "-" "-" "0 calls" "$(holds "$calls == 0")"
  else
    missing "$POLL_FIGURE" "the markers are not in the trace"
  fi
else
  missing "$POLL_FIGURE" "strace is not installed"
fi

say "bench: writes of the run history ..."
HISTORY_FIGURE="Writes of the run history per run start or end (1,000 runs)"
if command -v strace >/dev/null 2>&1; then
  strace -f -o "$LOGS/history.strace" "$BIN/bench-history-writes" >/dev/null 2>&1
  # Between the two getppid marks: every write, and any sync.
  counts=$(awk '/getppid/ { marks++; next } marks == 1 && /^[0-9]+ +(write|pwrite64|fsync|fdatasync)\(/ { n++ } END { print (marks == 2) ? n + 0 : -1 }' "$LOGS/history.strace")
  if [ "$counts" -ge 0 ]; then
    per_record=$(calc '%.2f' "$counts / 2000")
    figure "$HISTORY_FIGURE" "$counts calls" "2000 records" "${per_record}x" "<= 1 per record" "$(holds "$per_record <= 1")"
  else
    missing "$HISTORY_FIGURE" "the markers are not in the trace"
  fi
else
  missing "$HISTORY_FIGURE" "strace is not installed"
fi

# --- whole-process figures ------------------------------------------------------

HOME_DIR=$(mktemp -d /tmp/kalvane-bench-XXXXXX)
# However the script ends, the kalvane it started goes, and its home too.
trap 'stop_kalvane; rm -rf "$HOME_DIR"' EXIT
trap 'exit 1' INT TERM
export HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/config" XDG_DATA_HOME="$HOME_DIR/data" \
  XDG_RUNTIME_DIR="$HOME_DIR/run" TMPDIR="$HOME_DIR/tmp"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$TMPDIR"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
KALVANE_PID=

# Starts kalvane and waits until it answers.
start_kalvane() {
  "$BIN/kalvane" >"$LOGS/kalvane-$1.log" 2>&1 &
  KALVANE_PID=$!
  tries=0
  while ! "$BIN/kalvanectl" get Serial >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ] || ! kill -0 "$KALVANE_PID" 2>/dev/null; then
      say "bench: kalvane did not start (see $LOGS/kalvane-$1.log)"
      stop_kalvane
      return 1
    fi
    sleep 0.1
  done
}

stop_kalvane() {
  [ -n "$KALVANE_PID" ] || return 0
  "$BIN/kalvanectl" quit >/dev/null 2>&1
  tries=0
  while kill -0 "$KALVANE_PID" 2>/dev/null && [ "$tries" -lt 50 ]; do
    sleep 0.2
    tries=$((tries + 1))
  done
  kill "$KALVANE_PID" 2>/dev/null
  wait "$KALVANE_PID" 2>/dev/null
  KALVANE_PID=
}

rss_bytes() { awk '/^VmRSS:/ { print $2 * 1024 }' "/proc/$1/status"; }
# Seconds on a CPU (user and system, all threads; the kernel keeps the
# exact sum and shows it in clock ticks) and voluntary context switches of
# all threads: each one is a sleep, so the next run is a wake-up (being
# preempted is not).
# Seconds on a CPU of all threads, from the scheduler's own nanosecond
# count (clock ticks would be too coarse for a process that barely runs).
cpu_seconds() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%.6f", ns / 1e9 }'; }
switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches:/ { n += $2 } END { print n }'; }

MEMORY_FIGURE="Resident memory per Command (100,000) vs its archived size"
IDLE_CPU_FIGURE="Idle CPU of kalvane, 100,000 Commands, ${IDLE_SECONDS} s, vs a bare 5/s pulse"
START_FIGURE="Start-up of 100,000 Commands to the first answer vs reading the file"
WAKEUP_FIGURE="Idle wake-ups of kalvane per second vs the 5 pulses"
CTL_FIGURE="kalvanectl get Serial vs /bin/true (whole processes, median)"

if [ ! -x "$BIN/kalvane" ] || [ ! -x "$BIN/kalvanectl" ]; then
  for f in "$MEMORY_FIGURE" "$IDLE_CPU_FIGURE" "$WAKEUP_FIGURE" "$CTL_FIGURE" "$START_FIGURE"; do
    missing "$f" "kalvane or kalvanectl is not built"
  done
else
  say "bench: kalvane with an empty library ..."
  if start_kalvane empty; then
    sleep 1
    empty_rss=$(rss_bytes "$KALVANE_PID")
    stop_kalvane
  fi

  say "bench: kalvane with $LIBRARY_SIZE Commands ..."
  archive_bytes=$("$BIN/bench-make-library" "$LIBRARY_SIZE")
  say "bench: start-up of $LIBRARY_SIZE Commands ..."
  "$BIN/bench-start-timer" "$START_FIGURE" -- "$BIN/kalvane" \
    >>"$FIGURES" 2>"$LOGS/start.log"
  if [ -n "${empty_rss:-}" ] && [ -n "$archive_bytes" ] && start_kalvane library; then
    sleep 2
    library_rss=$(rss_bytes "$KALVANE_PID")
    per_command=$(calc '%.0f' "($library_rss - $empty_rss) / $LIBRARY_SIZE")
    archived=$(calc '%.0f' "$archive_bytes / $LIBRARY_SIZE")
    figure "$MEMORY_FIGURE" "$per_command B" "$archived B" "$(calc '%.2fx' "$per_command / $archived")" "-" "-"

    say "bench: idle for $IDLE_SECONDS s ..."
    "$BIN/bench-bare-pulse" &
    PULSE_PID=$!
    sleep 1
    # The window opens in the last ten seconds of a minute, so that it holds
    # the start of the next, when cron Triggers are looked at.
    while [ "$(date +%S | sed 's/^0//')" -lt 50 ]; do sleep 1; done
    cpu_before=$(cpu_seconds "$KALVANE_PID")
    pulse_before=$(cpu_seconds "$PULSE_PID")
    switches_before=$(switches "$KALVANE_PID")
    sleep "$IDLE_SECONDS"
    cpu_after=$(cpu_seconds "$KALVANE_PID")
    pulse_after=$(cpu_seconds "$PULSE_PID")
    switches_after=$(switches "$KALVANE_PID")
    kill "$PULSE_PID"
    wait "$PULSE_PID" 2>/dev/null
    used=$(calc '%.6f' "$cpu_after - $cpu_before")
    bare=$(calc '%.6f' "$pulse_after - $pulse_before")
    share=$(calc '%.3f' "$used / $IDLE_SECONDS * 100")
    figure "$IDLE_CPU_FIGURE" "$(calc '%.2f' "$used * 1000") ms ($(calc '%.3f' "$used / $IDLE_SECONDS * 100")%)" \
      "$(calc '%.2f' "$bare * 1000") ms" "$(calc '%.2fx' "$used / $bare")" "<= 1.5x" \
      "$(holds "$used <= 1.5 * $bare")"
    per_second=$(calc '%.2f' "($switches_after - $switches_before) / $IDLE_SECONDS")
    # One wake-up more or less at the window's edges is not a wake-up of its own.
    figure "$WAKEUP_FIGURE" "$per_second/s" "5/s" "$(calc '%.2fx' "$per_second / 5")" "5/s" \
      "$(holds "$per_second <= 5 + 2 / $IDLE_SECONDS")"

    say "bench: idle for $IDLE_SECONDS s with 100 held Changes requests ..."
    serial=$("$BIN/kalvanectl" -o get Serial)
    held_pids=
    for i in $(seq 100); do
      "$BIN/kalvanectl" -s -t 400 get Changes to - with serial="$serial" and \
        timeout="int64(300000000)" >/dev/null 2>&1 &
      held_pids="$held_pids $!"
    done
    sleep 2
    cpu_before=$(cpu_seconds "$KALVANE_PID")
    switches_before=$(switches "$KALVANE_PID")
    sleep "$IDLE_SECONDS"
    cpu_after=$(cpu_seconds "$KALVANE_PID")
    switches_after=$(switches "$KALVANE_PID")
    held_share=$(calc '%.3f' "($cpu_after - $cpu_before) / $IDLE_SECONDS * 100")
    figure "Idle CPU with 100 held Changes requests vs without" "$held_share%" "$share%" \
      "$(calc '%.2fx' "$held_share / ($share + 0.0001)")" "no change" \
      "$(holds "$held_share <= $share + 0.1")"
    held_per_second=$(calc '%.2f' "($switches_after - $switches_before) / $IDLE_SECONDS")
    figure "Idle wake-ups per second with 100 held Changes requests vs without" \
      "$held_per_second/s" "$per_second/s" "$(calc '%.2fx' "$held_per_second / $per_second")" \
      "no change" "$(holds "$held_per_second <= $per_second + 2 / $IDLE_SECONDS")"

    say "bench: kalvanectl against /bin/true ..."
    "$BIN/bench-spawn-timer" 200 2 "$CTL_FIGURE" -- /bin/true -- "$BIN/kalvanectl" get Serial \
      >>"$FIGURES" 2>"$LOGS/spawn.log"
    # The quit answers the held requests, and their clients end.
    stop_kalvane
    for pid in $held_pids; do wait "$pid" 2>/dev/null; done
  else
    for f in "$MEMORY_FIGURE" "$IDLE_CPU_FIGURE" "$WAKEUP_FIGURE" "$CTL_FIGURE" "$START_FIGURE"; do
      missing "$f" "kalvane did not start (see $LOGS)"
    done
  fi
fi

# The browser front end is measured on a library of 10,000 Commands, the
# size its figures are set for.
WEB_LIBRARY_SIZE=10000
if [ -x "$BIN/kalvane-web" ] && [ -x "$BIN/bench-make-library" ]; then
  say "bench: kalvane-web's dashboard of $WEB_LIBRARY_SIZE Commands and three idle tabs ..."
  "$BIN/bench-make-library" "$WEB_LIBRARY_SIZE" >/dev/null
  if start_kalvane web; then
    /usr/bin/python3 "$(dirname "$0")/web/web_bench.py" "$BIN" "$KALVANE_PID" "$IDLE_SECONDS" \
      >"$LOGS/web.log" 2>&1
    stop_kalvane
  fi
  grep '^FIGURE' "$LOGS/web.log" >>"$FIGURES" 2>/dev/null
  grep -q '^FIGURE' "$LOGS/web.log" 2>/dev/null || missing "kalvane-web" "did not finish (see $LOGS/web.log)"
fi

# The registry at 100,000 Commands through the real loop comes last, so
# that the memory of its two large libraries, which the system is still
# giving back for a while after it ends, falls on no other figure.
run_program registry

# --- the table -------------------------------------------------------------------

printf '\nMachine: %s CPUs (%s), load average %s; %s\n' "$(nproc)" \
  "$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)" \
  "$(cut -d' ' -f1-3 /proc/loadavg)" "$(date -u '+%Y-%m-%d %H:%M UTC')"
awk -F'\t' '
  BEGIN { split("Figure|Measured|Baseline|Ratio|Target|Verdict", head, "|") }
  { rows++; for (i = 2; i <= 7; i++) { cell[rows, i - 1] = $i } }
  END {
    for (c = 1; c <= 6; c++) { width[c] = length(head[c]) }
    for (r = 1; r <= rows; r++) for (c = 1; c <= 6; c++)
      if (length(cell[r, c]) > width[c]) width[c] = length(cell[r, c])
    rule = ""
    for (c = 1; c <= 6; c++) {
      printf("%-" width[c] "s  ", head[c])
      rule = rule sprintf("%" width[c] "s  ", "")
    }
    printf "\n"; gsub(/ /, "-", rule); print rule
    for (r = 1; r <= rows; r++) {
      for (c = 1; c <= 6; c++) printf("%-" width[c] "s  ", cell[r, c])
      printf "\n"
    }
  }' "$FIGURES"
missed=$(grep -c 'MISSED$' "$FIGURES")
printf '\n%s of %s figures miss their target; logs in %s\n' "$missed" "$(wc -l <"$FIGURES")" "$LOGS"
