#!/bin/sh
# Makes sure the Debian packages named on the command line are there: each is tested by what it
# provides, installed quietly with apt-get when it is missing and this runs as root on a machine
# that has apt-get, and otherwise named, so that the user can install it. Status 1 when one is
# still missing, except those named after --optional: the tests that need one of them say so and
# are skipped without it.
#   libical-dev        kalvo-db reads and writes iCalendar with libical (found through pkg-config)
#   python3-icalendar  the tests read kalvo-db's iCalendar export back with a second parser
#   groff-base         the tests render the manual pages with every warning on
#   dpkg-dev, debhelper, lintian  make deb builds the Debian package and checks it
#   clang, libclang-rt-N-dev      fuzz/run_fuzzers.sh builds the libFuzzer targets
has() {
  case "$1" in
    pkg-config) command -v pkg-config >/dev/null 2>&1 ;;
    libical-dev) command -v pkg-config >/dev/null 2>&1 && pkg-config --exists libical ;;
    python3-icalendar)
      for python in /usr/bin/python3 python3; do
        "$python" -c 'import icalendar, dateutil' >/dev/null 2>&1 && return 0
      done
      return 1 ;;
    *) dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed' ;;
  esac
}

missing=""
optional=""
wanted=""
for package in "$@"; do
  if [ "$package" = --optional ]; then optional=yes; continue; fi
  if [ "$package" = libical-dev ] && ! has pkg-config; then missing="$missing pkg-config"; fi
  if has "$package"; then continue; fi
  if [ -n "$optional" ]; then wanted="$wanted $package"; else missing="$missing $package"; fi
done
if [ -n "$wanted" ] && ! { command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; }; then
  echo "Without the Debian package(s)$wanted the tests that need them are skipped (sudo apt-get install$wanted)" >&2
  wanted=""
fi
missing="$missing$wanted"
[ -z "$missing" ] && exit 0

if command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
  echo "Installing the Debian package(s)$missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  # A fresh machine may not have read the package lists yet.
  apt-get install -y -qq $missing >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq $missing >/dev/null; } || exit 1
  exit 0
fi
if command -v apt-get >/dev/null 2>&1; then
  echo "Please install the Debian package(s)$missing first: sudo apt-get install$missing" >&2
else
  echo "Please install$missing (the Debian package names; the same library under your system's name)" >&2
fi
exit 1
