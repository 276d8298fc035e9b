#!/bin/sh
# Renders a man page as man(1) does and fails on any warning of the
# formatter. Exits 77 (skipped) where man is not installed.
set -eu
page="$1"
command -v man >/dev/null 2>&1 || { echo "man is not installed: skipped"; exit 77; }
errors=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || true
if [ -n "$errors" ]; then
  echo "$errors" >&2
  exit 1
fi
# The page must have rendered to something: its NAME section at least.
MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | grep -q '^NAME' || { echo "$page did not render" >&2; exit 1; }
echo "$page renders without warnings"
