#!/usr/bin/env bash
# How fast the listing of one day is, against what bounds it and against what users would pick
# instead, on generated month files of 1,000 / 100,000 / 1,000,000 entries (warm page cache).
#
#   bench/run_bench.sh [--program build/VUDORER2.EXE] [--baseline OTHER_BUILD] [--sizes "1000 100000 1000000"]
#                      [--runs 7] [--peer-runs 3] [--floor-runs 41] [--work /tmp/kalvo-bench] [--no-callgrind]
#                      [--no-record]
#
# Every time is the median of several runs of the whole process, timed from this shell with
# $EPOCHREALTIME (no fork for the clock itself), after one warm-up run that fills the page cache;
# the listing, cat, grep and awk of one size run in turn, so that a drifting load slows them alike,
# and each peer runs in turn with the listing, whose time beside it gives the peer's ratio.
# The listing's output goes through a pipe (`| cat`), as it does when a user pages or filters it.
# "cpu ms" is the median user + system time of the command's processes, to the millisecond (the listing's includes
# the cat after it), which a busy machine's waiting leaves out.
# Peak memory is GNU time's maximum resident set size of the tool's own process (the median of
# five runs for the listing, cat, grep and start-up; one run for the others). The callgrind figure (instructions per
# input line at N = 100,000) is what to compare on a noisy machine: it does not move from run
# to run. The read floor is `dd bs=16k` of the month file, which reads it in the program's own
# 16 KB reads: the listing and dd, both to /dev/null, run in pairs (--floor-runs pairs, in turn),
# and the median of the pairs' ratios is the listing's distance from it; the load average
# stands beside it. Results are printed and written to bench/RESULTS.md (unless --no-record).
#
# Peers (skipped, with a note, when not installed):
#   BSD calendar: apt-get install calendar   (older Debian releases: bsdmainutils)
#   remind:       apt-get install remind
#   gcal:         apt-get install gcal
#   GNU time:     apt-get install time       (installed by this script when missing and root)
#   valgrind:     apt-get install valgrind
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
program=$root/build/VUDORER2.EXE
baseline=
sizes="1000 100000 1000000"
runs=7
peer_runs=3
floor_runs=41
work=${TMPDIR:-/tmp}/kalvo-bench
callgrind=1
record=1
seed=1
while (($#)); do
  case $1 in
    --program) program=$2; shift 2 ;;
    --baseline) baseline=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --peer-runs) peer_runs=$2; shift 2 ;;
    --floor-runs) floor_runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --no-callgrind) callgrind=0; shift ;;
    --no-record) record=0; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
[[ -x $program ]] || { echo "no program at $program: build it first (cmake -S . -B build && cmake --build build)" >&2; exit 2; }
if [[ ! -x /usr/bin/time ]]; then
  if [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then apt-get install -y time >/dev/null 2>&1 || true; fi
fi
[[ -x /usr/bin/time ]] || echo "note: GNU time missing (apt-get install time): no peak memory figures" >&2

year=$(date +%Y)
notes=()
have() { command -v "$1" >/dev/null 2>&1; }
have calendar || notes+=("BSD calendar not installed (apt-get install calendar): skipped")
have remind || notes+=("remind not installed (apt-get install remind): skipped")
have gcal || notes+=("gcal not installed (apt-get install gcal): skipped")

# The commands, each run as one process tree whose standard output goes to /dev/null. `wrap`
# goes in front of the tool itself (GNU time, for the peak memory of that process alone).
wrap=()
listing() { KALVO=$1 "${wrap[@]}" "$program" 1216 NOPAUSE NOCOLOR | cat; }
listing_baseline() { KALVO=$1 "${wrap[@]}" "$baseline" 1216 NOPAUSE NOCOLOR | cat; }
startup() { KALVO=$root/data "${wrap[@]}" "$program" NOPAUSE NOCOLOR; }
startup_baseline() { KALVO=$root/data "${wrap[@]}" "$baseline" NOPAUSE NOCOLOR; }
cat_file() { "${wrap[@]}" cat "$1/KALVO.DEC"; }
cat_small() { "${wrap[@]}" cat "$root/data/KALVO.OWN"; }
# The month file that the start-up lists today from.
month_file=$root/data/KALVO.$(date +%b | tr '[:lower:]' '[:upper:]')
cat_month() { "${wrap[@]}" cat "$month_file"; }
# The read floor: the listing straight to /dev/null, as dd writes there, and dd itself.
listing_null() { KALVO=$1 "$program" 1216 NOPAUSE NOCOLOR; }
listing_null_baseline() { KALVO=$1 "$baseline" 1216 NOPAUSE NOCOLOR; }
dd_file() { dd if="$1/KALVO.DEC" of=/dev/null bs=16k status=none; }
# GNU grep stops at the first match when its output is /dev/null: its count goes through a pipe.
grep_day() { "${wrap[@]}" grep -c '^.1216' "$1/KALVO.DEC" | cat; }
# The listing's own acceptance for a date word, as one expression: the same count as the listing.
readonly kDayPattern='^[BRS](12(16|00|[ ?][ ?])|(00|[ ?][ ?])16)....[^1-7]'
grep_exact() { "${wrap[@]}" grep -chE "$kDayPattern" "$1/KALVO.DEC" "$1/KALVO.OWN" | awk '{n += $1} END {print n}'; }
awk_exact() { "${wrap[@]}" awk -v re="$kDayPattern" '$0 ~ re {n++} END {print n + 0}' "$1/KALVO.DEC" "$1/KALVO.OWN"; }
calendar_day() { "${wrap[@]}" calendar -f "$1/../calendar/calendar" -t "${year}1216" -A 0 -B 0; }
remind_day() { "${wrap[@]}" remind -q -r "$1/../remind/reminders.rem" "$year-12-16"; }
gcal_day() { "${wrap[@]}" gcal -f "$1/../gcal/dates.rc" -c -x "%${year}1216"; }

# The median of microsecond samples, in milliseconds.
middle() {
  printf '%s\n' "$@" | sort -n |
    awk '{a[NR] = $1} END {m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.2f", m / 1000}'
}

# The processor time (user + system, microseconds) that this shell's finished children have
# used so far, into cpu_now: from the `times` builtin, read back without starting a process
# (one started here would count itself).
times_file=$(mktemp)
to_us() {  # 1m2.345678s -> microseconds, into REPLY
  local m=${1%%m*} s=${1#*m}
  s=${s%s}
  local whole=${s%.*} frac=${s#*.}000000
  REPLY=$(( (10#$m * 60 + 10#$whole) * 1000000 + 10#${frac:0:6} ))
}
children_cpu_us() {
  times >"$times_file"
  local shell_line children_line user sys
  { read -r shell_line; read -r children_line; } <"$times_file"
  read -r user sys <<<"$children_line"
  to_us "$user"; cpu_now=$REPLY
  to_us "$sys"; cpu_now=$((cpu_now + REPLY))
}

# Times the commands in turn (A B C A B C ...), so that a machine whose load drifts slows them
# alike and their ratios hold; the median wall time of each goes to med[command], the median
# processor time of its processes to cpu[command] (which waiting for a busy machine leaves out).
declare -A med cpu
medians() {
  local n=$1 arg=$2; shift 2
  local -A samples=() cpu_samples=()
  local f i t0 t1 c0 c1
  for f in "$@"; do "$f" "$arg" >/dev/null 2>&1 || true; done
  for ((i = 0; i < n; i++)); do
    for f in "$@"; do
      children_cpu_us; c0=$cpu_now
      t0=$EPOCHREALTIME
      "$f" "$arg" >/dev/null 2>&1 || true
      t1=$EPOCHREALTIME
      children_cpu_us; c1=$cpu_now
      samples[$f]+="$(( ${t1/./} - ${t0/./} )) "
      cpu_samples[$f]+="$((c1 - c0)) "
    done
  done
  for f in "$@"; do
    # shellcheck disable=SC2086
    med[$f]=$(middle ${samples[$f]})
    # shellcheck disable=SC2086
    cpu[$f]=$(middle ${cpu_samples[$f]})
  done
}

# Runs command A and command B in pairs, n times (A B A B ...): the median wall times of each
# into pair_a and pair_b (ms), and the median of the pairs' ratios A / B into pair_ratio, which
# a load that drifts between pairs moves less than the ratio of the medians.
paired() {
  local n=$1 arg=$2 a=$3 b=$4 i t0 t1 t2 ratios=() as=() bs=()
  "$a" "$arg" >/dev/null 2>&1 || true
  "$b" "$arg" >/dev/null 2>&1 || true
  for ((i = 0; i < n; i++)); do
    t0=$EPOCHREALTIME
    "$a" "$arg" >/dev/null 2>&1 || true
    t1=$EPOCHREALTIME
    "$b" "$arg" >/dev/null 2>&1 || true
    t2=$EPOCHREALTIME
    as+=("$(( ${t1/./} - ${t0/./} ))")
    bs+=("$(( ${t2/./} - ${t1/./} ))")
    ratios+=("$(awk -v x="${as[-1]}" -v y="${bs[-1]}" 'BEGIN {printf "%.4f", x / y}')")
  done
  pair_a=$(middle "${as[@]}")
  pair_b=$(middle "${bs[@]}")
  pair_ratio=$(printf '%s\n' "${ratios[@]}" | sort -g |
    awk '{a[NR] = $1} END {m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.2f", m}')
}

# Peak resident memory in KiB of the tool in one run of a command above (0 without GNU time).
peak_file=$(mktemp)
trap 'rm -f "$peak_file" "$times_file"' EXIT
peak_kib() {
  [[ -x /usr/bin/time ]] || { echo 0; return; }
  wrap=(/usr/bin/time -f '%M' -o "$peak_file")
  "$@" >/dev/null 2>&1 || true
  wrap=()
  tail -1 "$peak_file"
}

# The median of five such peaks: a resident set size moves by a few pages from run to run.
peak_kib_median() {
  local samples=() i
  for ((i = 0; i < 5; i++)); do samples+=("$(peak_kib "$@")"); done
  printf '%s\n' "${samples[@]}" | sort -n | sed -n 3p
}

# How many entries each tool lists for 16 December.
count_listing() {
  listing "$1" | tr -d '\r' | sed -n '/Important Birthdays on/,$p' | grep -cE '^(In |   |Today - )' || true
}
count_calendar() { calendar_day "$1" | grep -c . || true; }
count_remind() { remind_day "$1" | grep -c . | awk '{print $1 - 1}'; }  # less its title line
count_gcal() { gcal_day "$1" | grep -c ': ' || true; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
# Each goal: the figure, the bound, and whether it holds.
verdict() { awk -v f="$2" -v b="$4" -v op="$3" -v what="$1" 'BEGIN {
  ok = (op == "<=") ? f + 0 <= b + 0 : f + 0 >= b + 0
  printf "%s: %s (goal %s %s) %s", what, f, op, b, ok ? "holds" : "NOT MET" }'; }

mkdir -p "$work"
table=()
checks=()
declare -A listing_ms listing_peak listing_cat listing_grep peer_ratio peer_cpu_ratio floor_ratio
floor_rows=()
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for n in $sizes; do
  dir=$work/n$n
  if [[ ! -f $dir/kalvo/KALVO.DEC || ! -f $dir/gcal/dates.rc ]]; then
    echo "generating $n entries in $dir" >&2
    python3 "$here/gen_events.py" --entries "$n" --seed "$seed" --out "$dir"
  fi
  data=$dir/kalvo
  bytes=$(stat -c %s "$data/KALVO.DEC")
  lines=$(( $(wc -l <"$data/KALVO.DEC") + $(wc -l <"$data/KALVO.OWN") ))
  r=$runs
  ((n <= 100000)) && r=$((runs * 3))
  echo "N = $n ($bytes bytes, $lines lines): timing" >&2

  expected=$(cat "$dir/expected")
  got=$(count_listing "$data")
  group=(listing cat_file grep_day grep_exact awk_exact)
  [[ -n $baseline ]] && group+=(listing_baseline)
  medians "$r" "$data" "${group[@]}"
  ms=${med[listing]}; listing_ms[$n]=$ms
  pk=$(peak_kib_median listing "$data"); listing_peak[$n]=$pk
  cat_ms=${med[cat_file]}
  grep_ms=${med[grep_day]}
  listing_cat[$n]=$(ratio "$ms" "$cat_ms")
  listing_grep[$n]=$(ratio "$ms" "$grep_ms")
  table+=("| $n | listing (this build) | $ms | ${cpu[listing]} | 1.00 | ${listing_cat[$n]} | ${listing_grep[$n]} | $pk | $got |")
  if [[ -n $baseline ]]; then
    bms=${med[listing_baseline]}
    table+=("| $n | listing (baseline build) | $bms | ${cpu[listing_baseline]} | $(ratio "$bms" "$ms") | $(ratio "$bms" "$cat_ms") | $(ratio "$bms" "$grep_ms") | $(peak_kib_median listing_baseline "$data") | - |")
  fi
  table+=("| $n | cat to /dev/null | $cat_ms | ${cpu[cat_file]} | $(ratio "$cat_ms" "$ms") | 1.00 | $(ratio "$cat_ms" "$grep_ms") | $(peak_kib_median cat_file "$data") | - |")
  table+=("| $n | grep -c '^.1216' | $grep_ms | ${cpu[grep_day]} | $(ratio "$grep_ms" "$ms") | $(ratio "$grep_ms" "$cat_ms") | 1.00 | $(peak_kib_median grep_day "$data") | $(grep_day "$data") (date columns only) |")
  c=$(grep_exact "$data"); e_ms=${med[grep_exact]}
  table+=("| $n | grep -cE, the listing's own rule | $e_ms | ${cpu[grep_exact]} | $(ratio "$e_ms" "$ms") | $(ratio "$e_ms" "$cat_ms") | $(ratio "$e_ms" "$grep_ms") | $(peak_kib grep_exact "$data") | $c |")
  checks+=("N=$n grep -E: $c"); [[ $c == "$expected" ]] || checks+=("MISMATCH: grep -E found $c, expected $expected")
  c=$(awk_exact "$data"); a_ms=${med[awk_exact]}
  table+=("| $n | awk, the same rule | $a_ms | ${cpu[awk_exact]} | $(ratio "$a_ms" "$ms") | $(ratio "$a_ms" "$cat_ms") | $(ratio "$a_ms" "$grep_ms") | $(peak_kib awk_exact "$data") | $c |")
  [[ $c == "$expected" ]] || checks+=("MISMATCH: awk found $c, expected $expected")
  # The read floor, in pairs, with the load beside it.
  echo "N = $n: the read floor" >&2
  floor_load=$(cut -d' ' -f1 /proc/loadavg)
  paired "$floor_runs" "$data" listing_null dd_file
  floor_ratio[$n]=$pair_ratio
  floor_rows+=("| $n | this build | $pair_a | $pair_b | $pair_ratio | $floor_load |")
  if [[ -n $baseline ]]; then
    paired "$floor_runs" "$data" listing_null_baseline dd_file
    floor_rows+=("| $n | baseline build | $pair_a | $pair_b | $pair_ratio | $floor_load |")
  fi
  pr=$peer_runs
  ((n <= 100000)) && pr=$((peer_runs * 3))
  for peer in calendar remind gcal; do
    have "$peer" || continue
    c=$(count_$peer "$data")
    # In turn with the listing again, whose time beside it gives the ratio.
    medians "$pr" "$data" "${peer}_day" listing
    p_ms=${med[${peer}_day]}
    peer_cpu_ratio[$n:$peer]=$(ratio "${cpu[${peer}_day]}" "${cpu[listing]}")
    peer_ratio[$n:$peer]=$(ratio "$p_ms" "${med[listing]}")
    table+=("| $n | $peer | $p_ms | ${cpu[${peer}_day]} | ${peer_ratio[$n:$peer]} | $(ratio "$p_ms" "$cat_ms") | $(ratio "$p_ms" "$grep_ms") | $(peak_kib "${peer}_day" "$data") | $c |")
    [[ $c == "$expected" ]] || checks+=("MISMATCH: $peer found $c, expected $expected")
  done
  checks+=("N=$n listing: $got, expected (generator): $expected")
  [[ $got == "$expected" ]] || checks+=("MISMATCH: the listing found $got, expected $expected")
done

# Start-up: the bundled database, against cat of one small file.
echo "start-up" >&2
group=(startup cat_small cat_month)
[[ -n $baseline ]] && group+=(startup_baseline)
medians $((runs * 20)) "" "${group[@]}"
s_ms=${med[startup]}
c_ms=${med[cat_small]}
m_ms=${med[cat_month]}
startup_rows=("| listing of today, bundled database | $s_ms | ${cpu[startup]} | $(ratio "$s_ms" "$c_ms") | $(ratio "$s_ms" "$m_ms") | $(peak_kib_median startup) |")
if [[ -n $baseline ]]; then
  b_ms=${med[startup_baseline]}
  startup_rows+=("| the same, baseline build | $b_ms | ${cpu[startup_baseline]} | $(ratio "$b_ms" "$c_ms") | $(ratio "$b_ms" "$m_ms") | $(peak_kib_median startup_baseline) |")
fi
startup_rows+=("| cat data/KALVO.OWN | $c_ms | ${cpu[cat_small]} | 1.00 | $(ratio "$c_ms" "$m_ms") | $(peak_kib_median cat_small) |")
startup_rows+=("| cat ${month_file#$root/} | $m_ms | ${cpu[cat_month]} | $(ratio "$m_ms" "$c_ms") | 1.00 | $(peak_kib_median cat_month) |")

# Instructions per input line, which a busy machine does not move.
cg_rows=()
if ((callgrind)) && have valgrind && [[ -d $work/n100000 ]]; then
  echo "callgrind" >&2
  lines=$(( $(wc -l <"$work/n100000/kalvo/KALVO.DEC") + $(wc -l <"$work/n100000/kalvo/KALVO.OWN") ))
  ir() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'; }
  for which in program baseline; do
    bin=${!which}
    [[ -n $bin ]] || continue
    total=$(KALVO=$work/n100000/kalvo ir "$bin" 1216 NOPAUSE NOCOLOR)
    start=$(KALVO=$root/data ir "$bin" NOPAUSE NOCOLOR)
    per_line=$(awk -v t="$total" -v l="$lines" 'BEGIN {printf "%.1f", t / l}')
    [[ $which == program ]] && program_per_line=$per_line
    cg_rows+=("| $which | $total | $per_line | $start |")
  done
fi

# The goal's tests, from the largest and the two largest sizes.
verdicts=()
largest=${sizes##* }
if [[ -n ${listing_ms[1000000]:-} && -n ${listing_ms[100000]:-} ]]; then
  verdicts+=("$(verdict "time for 1,000,000 / time for 100,000" "$(ratio "${listing_ms[1000000]}" "${listing_ms[100000]}")" "<=" 11)")
fi
first=${sizes%% *}
if [[ -n ${listing_peak[$first]:-} && -n ${listing_peak[$largest]:-} ]]; then
  verdicts+=("$(verdict "peak memory at N=$largest / at N=$first" "$(ratio "${listing_peak[$largest]}" "${listing_peak[$first]}")" "<=" 1.10)")
  verdicts+=("$(verdict "peak memory at N=$largest, KiB" "${listing_peak[$largest]}" "<=" 3072)")
fi

if [[ -n ${listing_cat[$largest]:-} ]]; then
  verdicts+=("$(verdict "N=$largest: listing / cat of the same file" "${listing_cat[$largest]}" "<=" 4)")
  verdicts+=("$(verdict "N=$largest: listing / grep -c of the date columns" "${listing_grep[$largest]}" "<=" 1)")
  fastest=
  for peer in calendar remind gcal; do
    r=${peer_ratio[$largest:$peer]:-}
    [[ -n $r ]] || continue
    if [[ -z $fastest ]] || awk -v a="$r" -v b="$fastest" 'BEGIN {exit !(a < b)}'; then fastest=$r; fastest_name=$peer; fi
  done
  if [[ -n $fastest ]]; then
    verdicts+=("$(verdict "N=$largest: fastest peer ($fastest_name) / listing" "$fastest" ">=" 10)")
    verdicts+=("$(verdict "N=$largest: the same in processor time" "${peer_cpu_ratio[$largest:$fastest_name]}" ">=" 10)")
  fi
fi
verdicts+=("$(verdict "start-up / cat of a small file" "$(ratio "$s_ms" "$c_ms")" "<=" 1.5)")
verdicts+=("$(verdict "start-up / cat of its month file" "$(ratio "$s_ms" "$m_ms")" "<=" 1.1)")
for n in 100000 1000000; do
  [[ -n ${floor_ratio[$n]:-} ]] && verdicts+=("$(verdict "N=$n: listing / dd bs=16k, both to /dev/null" "${floor_ratio[$n]}" "<=" 1.5)")
done
[[ -n ${program_per_line:-} ]] && verdicts+=("$(verdict "instructions per input line at N=100000" "$program_per_line" "<=" 40)")

machine="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo), $(uname -sr)"
report() {
  echo "# Benchmark results"
  echo
  echo "Recorded by \`bench/run_bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'); machine: $machine."
  echo "Load average (1, 5, 15 min) at the start: $load_before; at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
  echo "Tree: commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)$(git -C "$root" diff --quiet HEAD -- src CMakeLists.txt 2>/dev/null || echo ' with local changes')."
  echo "Program: \`${program#$root/}\`$([[ -n $baseline ]] && echo ", baseline: \`$baseline\`"). Medians of $runs runs (3x as many at N <= 100,000; peers $peer_runs / $((peer_runs * 3))), warm page cache, whole processes timed from the shell."
  echo
  echo "## Listing 16 December (\`1216 NOPAUSE NOCOLOR\`, output through a pipe)"
  echo
  echo "| N | command | median ms | cpu ms | / listing | / cat | / grep | peak KiB | entries found |"
  echo "|---|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${table[@]}"
  echo
  if ((${#floor_rows[@]})); then
    echo "## The read floor: listing 16 December against \`dd bs=16k\` of the month file, both to /dev/null"
    echo
    echo "$floor_runs pairs of runs each, in turn; the ratio is the median of the pairs' ratios."
    echo
    echo "| N | build | listing median ms | dd median ms | listing / dd | load (1 min) |"
    echo "|---|---|---|---|---|---|"
    printf '%s\n' "${floor_rows[@]}"
    echo
  fi
  echo "## Start-up"
  echo
  echo "| command | median ms | cpu ms | / cat KALVO.OWN | / cat month file | peak KiB |"
  echo "|---|---|---|---|---|---|"
  printf '%s\n' "${startup_rows[@]}"
  if ((${#cg_rows[@]})); then
    echo
    echo "## Instructions (callgrind), N = 100,000"
    echo
    echo "| build | instructions | per input line | start-up on the bundled database |"
    echo "|---|---|---|---|"
    printf '%s\n' "${cg_rows[@]}"
  fi
  echo
  echo "## Checks"
  echo
  printf -- '- %s\n' "${verdicts[@]}" "${checks[@]}" ${notes[@]+"${notes[@]}"}
}
report
if ((record)); then report >"$here/RESULTS.md"; echo "written to bench/RESULTS.md" >&2; fi
if printf '%s\n' "${checks[@]}" | grep -q MISMATCH; then exit 1; fi
