#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each on a seed corpus made from the test fixtures and the bundled database.
#
#   fuzz/run_fuzzers.sh [seconds per target] [workers per target]
#
# The targets run one after the other, or all at once when KALVO_FUZZ_PARALLEL=1; KALVO_FUZZ_TARGETS
# picks some of them ("listing words").
# Seconds 0 (the default) is the smoke run CI makes: every seed and every saved reproducer under
# fuzz/regressions/<target>/ once, no mutation. The corpus each run grows is kept in
# $KALVO_FUZZ_BUILD/corpus/<target> (default build-fuzz/) and used again by the next run; crashes and
# hangs land in $KALVO_FUZZ_BUILD/artifacts/<target>/. The figures of each run are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-0}
workers=${2:-1}
build=${KALVO_FUZZ_BUILD:-build-fuzz}
read -r -a targets <<<"${KALVO_FUZZ_TARGETS:-line_reading listing words kalvo_db address_book}"

# clang, and the libFuzzer runtime of its version, which the clang package does not bring along.
tools/need_packages.sh clang libical-dev
tools/need_packages.sh "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
CC=clang CXX=clang++ cmake -S . -B "$build" -DKALVO_FUZZ=ON -DKALVO_BUILD_TESTS=OFF >/dev/null
if ! cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]/#/fuzz_}" >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi
build=$(cd "$build" && pwd)
# The targets write their event files at every run: memory is faster than a disk for that.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi  # the listing target changes its directory: every path it is given is absolute

# One byte, given as a number.
byte() { printf "\\$(printf '%03o' "$1")"; }

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{line_reading,listing,words,kalvo_db,address_book}

# Line reading: every event file, read with the 16 KB buffer whole, and with a 128-byte buffer in
# 7-byte pieces through the shared-read driver.
n=0
for file in data/KALVO.* tests/golden/*/data/KALVO.*; do
  n=$((n + 1))
  { printf '\xff\x3f\x00\x00'; cat "$file"; } >"$seeds/line_reading/$n"
  { printf '\x7f\x00\x07\x80'; cat "$file"; } >"$seeds/line_reading/$n-small"
done

# Listing: control block (see listing_fuzzer.cc), date word, answers, month file, personal file.
listing_seed() {  # out flags year month day hour minute word stdin-file month-file own-file
  local out=$1 flags=$2 year=$3 month=$4 day=$5 hour=$6 minute=$7 word=$8 stdin=$9 monthfile=${10} own=${11}
  local weekday
  weekday=$(date -u -d "$(printf '%04d-%02d-%02d' "$year" "$month" "$day")" +%w)
  {
    byte "$flags"; byte $((year % 256)); byte $((year / 256)); byte $((month - 1)); byte $((day - 1))
    byte "$weekday"; byte "$hour"; byte "$minute"; byte 0; byte 0; byte "${#word}"
    byte "$(if [ -n "$stdin" ]; then wc -c <"$stdin"; else echo 0; fi)"
    printf '%s' "$word"
    if [ -n "$stdin" ]; then cat "$stdin"; fi
    cat "$monthfile"
    if [ -n "$own" ]; then printf '\n@@KALVO.OWN@@\n'; cat "$own"; fi
  } >"$out"
}
for case in tests/golden/*/; do
  name=$(basename "$case")
  [ -f "$case/clock" ] && [ -f "$case/words" ] || continue
  monthfile=$(ls "$case"/data/KALVO.* 2>/dev/null | grep -v OWN | head -n 1 || true)
  [ -n "$monthfile" ] || continue
  read -r day_part time_part <"$case/clock"
  IFS=- read -r year month day <<<"$day_part"
  IFS=: read -r hour minute _ <<<"$time_part"
  flags=0 word=""
  while read -r w; do
    case "$w" in
      NOCOLOR | nocolor) flags=$((flags | 1)) ;; NOWARN | nowarn) flags=$((flags | 2)) ;;
      LINE43 | line43) flags=$((flags | 4)) ;; LINE50 | line50) flags=$((flags | 8)) ;;
      NOPAUSE | nopause) flags=$((flags | 16)) ;; CLEAR | clear) flags=$((flags | 32)) ;;
      "" | WAIT | wait | ONCE | once) ;;
      *) flags=$((flags | 128)) word=$w ;;
    esac
  done <"$case/words"
  stdin=""
  if [ -f "$case/stdin" ] && [ "$(wc -c <"$case/stdin")" -lt 256 ]; then stdin=$case/stdin; fi
  own=""
  if [ -f "$case/data/KALVO.OWN" ]; then own=$case/data/KALVO.OWN; fi
  listing_seed "$seeds/listing/$name" "$flags" "$((10#$year))" "$((10#$month))" "$((10#$day))" \
    "$((10#$hour))" "$((10#$minute))" "$word" "$stdin" "$monthfile" "$own"
done
m=0
for monthfile in data/KALVO.JAN data/KALVO.FEB data/KALVO.MAR data/KALVO.APR data/KALVO.MAY data/KALVO.JUN \
  data/KALVO.JUL data/KALVO.AUG data/KALVO.SEP data/KALVO.OCT data/KALVO.NOV data/KALVO.DEC; do
  m=$((m + 1))
  listing_seed "$seeds/listing/data-$m" 0 1991 "$m" 15 10 0 "" "" "$monthfile" data/KALVO.OWN
  listing_seed "$seeds/listing/data-$m-shared-nocolor" 65 1991 "$m" 4 20 5 "" "" "$monthfile" ""
done

# Words: every case's command line, its words separated by NUL as separate arguments are.
for case in tests/golden/*/; do
  if [ -f "$case/words" ]; then tr '\n' '\0' <"$case/words" >"$seeds/words/$(basename "$case")"; fi
done

# kalvo-db: every event file as KALVO.DEC and as KALVO.OWN, the test fixtures of calendar files,
# and the files that once made it hang or lose a line: a Ctrl-Z at the end, with and without the
# closing lines, a byte order mark, text in CP437 and in Windows-1252.
n=0
for file in data/KALVO.* tests/golden/*/data/KALVO.* tools/kalvo_db/tests/fixtures/* tools/kalvo_db/tests/fixtures/real/*; do
  [ -f "$file" ] || continue
  n=$((n + 1))
  { byte 1; cat "$file"; } >"$seeds/kalvo_db/$n"
  { byte 0; cat "$file"; } >"$seeds/kalvo_db/$n-own"
done
if [ -d /usr/share/calendar ]; then
  for file in /usr/share/calendar/calendar.*; do
    [ -f "$file" ] || continue
    n=$((n + 1))
    { byte 0; head -c 60000 "$file"; } >"$seeds/kalvo_db/$n-calendar"
  done
fi
printf '\x00!Hdr\r\nS1224     x\r\nzzzzzzzzzz\r\nzzzzzzzzzz\r\n\x1a' >"$seeds/kalvo_db/ctrl-z-closing"
printf '\x00!Hdr\r\nS1224     x\r\nR1224     y\r\n\x1a' >"$seeds/kalvo_db/ctrl-z-bare"
printf '\x00/* comment */\n#include <x>\nLANG=utf-8\n01/01\tNew Year\n02/14\tValentine, 1950\n\tand on\nJan 5\tSomeone born\n' >"$seeds/kalvo_db/calendar"
printf '\x01\xef\xbb\xbf!Hdr\r\nS12241950 J\xfcrgen \x81ber\r\n12/24\tEve, 1950\n' >"$seeds/kalvo_db/encodings"

# Address books and calendars: the import fixtures and the files that real apps wrote, each as it
# is, and the calendars that once crashed or hung import: a month past the month table, a day 00, a
# TZID that is a path, a zone that changes every minute, a zone of more changes than one file works
# out (refused before libical works out any), a rule of every day, an event saved without its calendar.
cp tools/kalvo_db/tests/fixtures/*.vcf tools/kalvo_db/tests/fixtures/*.ics tools/kalvo_db/tests/fixtures/real/* \
  "$seeds/address_book/"
calendar_seed() {  # name, the lines inside BEGIN:VCALENDAR .. END:VCALENDAR
  printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\n%bEND:VCALENDAR\r\n' "$2" >"$seeds/address_book/$1.ics"
  { byte 0; cat "$seeds/address_book/$1.ics"; } >"$seeds/kalvo_db/$1.ics"
}
event='BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:x\r\n'
calendar_seed month-13 "${event}DTSTART;VALUE=DATE:20251301\r\nEND:VEVENT\r\n"
calendar_seed day-00 "${event}DTSTART;VALUE=DATE:20250100\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n"
calendar_seed zone-path "${event}DTSTART;TZID=../../../../etc/passwd:20250101T100000\r\nEND:VEVENT\r\n"
calendar_seed zone-every-minute "BEGIN:VTIMEZONE\r\nTZID:M\r\nBEGIN:STANDARD\r\nDTSTART:00010101T000000\r\n\
RRULE:FREQ=MINUTELY\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n\
${event}DTSTART;TZID=M:20250101T120000\r\nEND:VEVENT\r\n"
calendar_seed every-day "${event}DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;\
BYMONTHDAY=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31;BYDAY=SU,MO,TU,WE,TH,FR,\
SA\r\nEND:VEVENT\r\n"
calendar_seed rule-ends "${event}DTSTART;TZID=America/New_York:20250106T210000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n\
EXDATE;TZID=America/New_York:20250113T210000\r\nDTEND;TZID=America/New_York:20250108T210000\r\nEND:VEVENT\r\n"
part='BEGIN:STANDARD\r\nDTSTART:00010101T000000\r\nRRULE:FREQ=MONTHLY\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n'
calendar_seed zone-past-the-changes "BEGIN:VTIMEZONE\r\nTZID:Z\r\n$part$part${part}END:VTIMEZONE\r\n\
${event}DTSTART;TZID=Z:20250101T120000\r\nEND:VEVENT\r\n"
printf 'BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20250230\r\nSUMMARY:x\r\nEND:VEVENT\r\n' >"$seeds/address_book/bare-event.ics"
{ byte 0; cat "$seeds/address_book/bare-event.ics"; } >"$seeds/kalvo_db/bare-event.ics"

# Runs one target; its figures go to its .figures file.
fuzz_target() {
  local target=$1 corpus=$build/corpus/$1 artifacts=$build/artifacts/$1 log=$build/$1.log
  local regressions=() start elapsed execs status=0
  mkdir -p "$corpus" "$artifacts"
  if [ -d "fuzz/regressions/$target" ]; then regressions=("$PWD/fuzz/regressions/$target"); fi
  local options=(-timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/")
  if [ -f "fuzz/$target.dict" ]; then options+=(-dict="$PWD/fuzz/$target.dict"); fi
  start=$(date +%s)
  if [ "$seconds" -eq 0 ]; then
    "$build/fuzz/fuzz_$target" "${options[@]}" -runs=0 "$seeds/$target" "${regressions[@]}" >"$log" 2>&1 || status=1
  elif [ "$workers" -gt 1 ]; then
    "$build/fuzz/fuzz_$target" "${options[@]}" -max_total_time="$seconds" -fork="$workers" -ignore_crashes=1 \
      -ignore_timeouts=1 "$corpus" "$seeds/$target" "${regressions[@]}" >"$log" 2>&1 || status=1
  else
    "$build/fuzz/fuzz_$target" "${options[@]}" -max_total_time="$seconds" \
      "$corpus" "$seeds/$target" "${regressions[@]}" >"$log" 2>&1 || status=1
  fi
  elapsed=$(($(date +%s) - start))
  # A single process prints its final count; a -fork run only its progress lines.
  execs=$({ grep -o 'stat::number_of_executed_units: [0-9]*' "$log" || true; } | awk '{s += $2} END {print s + 0}')
  if [ "$workers" -gt 1 ] && [ "$seconds" -gt 0 ]; then
    execs=$({ grep -o '^#[0-9]*' "$log" || true; } | tail -n 1 | tr -d '#')
  fi
  printf '%-13s %6ss  %12s execs  corpus %5s files  seeds %4s  crashes/hangs saved %s  exit %s\n' "$target" \
    "$elapsed" "${execs:-0}" "$(find "$corpus" -type f | wc -l)" "$(find "$seeds/$target" -type f | wc -l)" \
    "$(find "$artifacts" -type f | wc -l)" "$status" >"$build/$target.figures"
  return "$status"
}

status=0
if [ "${KALVO_FUZZ_PARALLEL:-0}" = 1 ]; then
  pids=()
  for target in "${targets[@]}"; do
    fuzz_target "$target" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
else
  for target in "${targets[@]}"; do fuzz_target "$target" || status=1; done
fi
for target in "${targets[@]}"; do cat "$build/$target.figures"; done
if [ "$status" -ne 0 ]; then echo "a fuzz target failed: see $build/<target>.log" >&2; fi
exit "$status"
