#!/bin/sh
# Checks for what the build needs; as root on Debian it installs what is
# missing, otherwise it prints the apt-get line to run and fails. Clang with
# its libFuzzer runtime is wanted for the fuzz run only, and chromium with
# its driver and selenium for the browser tests only: they are installed
# along when possible, and their absence alone is not a failure.
missing=""
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v make >/dev/null 2>&1 || missing="$missing make"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
[ -f /usr/include/gmock/gmock.h ] || missing="$missing libgmock-dev"
command -v pkg-config >/dev/null 2>&1 || missing="$missing pkg-config"
[ -f /usr/include/microhttpd.h ] || missing="$missing libmicrohttpd-dev"
[ -f /usr/include/nlohmann/json.hpp ] || missing="$missing nlohmann-json3-dev"
# The front end's HTTP tests are Python scripts.
[ -x /usr/bin/python3 ] || missing="$missing python3"
optional=""
sh "$(dirname "$0")/../fuzz/available.sh" || optional=" clang libclang-rt-dev"
# The browser tests drive Debian's chromium; without it they are skipped.
command -v chromium >/dev/null 2>&1 || optional="$optional chromium"
command -v chromedriver >/dev/null 2>&1 || optional="$optional chromium-driver"
/usr/bin/python3 -c 'import selenium' >/dev/null 2>&1 || optional="$optional python3-selenium"
# The man pages are checked by rendering them; without man that is skipped.
command -v man >/dev/null 2>&1 || optional="$optional man-db"

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 && [ -n "$missing$optional" ]; then
  echo "Installing:$missing$optional"
  if ! DEBIAN_FRONTEND=noninteractive apt-get update -q; then
    # Without the package lists only the missing build tools are a failure.
    [ -n "$missing" ] && exit 1
    exit 0
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing$optional && exit 0
  # The fuzzing tools may be unknown to this release; the build tools are not optional.
  [ -n "$missing" ] || exit 0
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing
  exit $?
fi
[ -n "$missing" ] || exit 0
echo "Missing build tools:$missing" >&2
echo "Run as root: apt-get install -y --no-install-recommends$missing" >&2
exit 1
