#!/bin/sh
# Checks the systemd user unit: with systemd-analyze where it can run,
# otherwise by the keys the unit must carry. Arguments after the unit and
# its program are further keys (patterns) this unit must carry.
set -eu
unit="$1"
bin="$2"
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for key in '^\[Service\]' '^ExecStart=/' '^KillSignal=SIGTERM$' '^Restart=on-failure$' '^\[Install\]' '^WantedBy=default.target$' "$@"; do
  grep -q "$key" "$unit" || { echo "unit lacks $key" >&2; exit 1; }
done

if command -v systemd-analyze >/dev/null 2>&1; then
  # Verify a copy whose ExecStart names a program that exists here.
  [ -x "$bin" ] || bin=/bin/true
  name=$(basename "$unit")
  sed "s|^ExecStart=.*|ExecStart=$bin|" "$unit" > "$work/$name"
  # A user unit is checked as a system one: the user manager may not be
  # reachable where the tests run, and the unit's keys are the same.
  out=$(systemd-analyze verify "$work/$name" 2>&1) || true
  if printf "%s" "$out" | grep -q "$name:"; then
    echo "$out" >&2
    exit 1
  fi
fi
echo "unit ok"
