#!/usr/bin/env bash
# Checks the package that `make deb` built (lintian has passed it already): its file list against
# kalvo.contents beside this script, its fields and its configuration file; then, as root, what an
# administrator and a user do with it: apt-get install, runs as root and as a user from elsewhere,
# the manual pages, kalvo-db init and ONCE for the user, an upgrade over a changed site file, remove
# and purge, and the user's own data directory untouched by all of it.
# That part runs in a mount namespace of its own with /usr, /etc, /var, /home and /root overlaid
# on a tmpfs: the machine's own system never sees the package, nor does any other process (a test
# run as root elsewhere would take an installed VUDORER2.EXE on PATH for its run-once marker).
# Without root, unshare or overlayfs that part is skipped and says what it lacks.
#   tests/package/check_package.sh kalvo_1.0_amd64.deb
set -uo pipefail
export LC_ALL=C

if [ "${1:-}" = --inside ]; then
  inside=1
  shift
fi
deb=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
passed=0
failed=0
check() {  # check WHAT COMMAND...: one line for each, ok or FAILED
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
    passed=$((passed + 1))
  else
    echo "FAILED: $what"
    failed=$((failed + 1))
  fi
}
has() { grep -qF -- "$2" <<<"$1"; }

# What a run prints in the C locale, without the CR of each line end.
plain() { "$@" | tr -d '\r'; }

if [ -z "${inside:-}" ]; then
  contents() { dpkg-deb -c "$deb" | awk '{ line = $1 " " $2; for (i = 6; i <= NF; i++) line = line " " $i; print line }' | sort -k3; }
  check "the file list is kalvo.contents" diff -u "$here/kalvo.contents" <(contents)
  field() { dpkg-deb -f "$deb" "$1"; }
  check "Depends names libical's runtime library" has "$(field Depends)" "libical3"
  check "Section utils, Priority optional" test "$(field Section) $(field Priority)" = "utils optional"
  check "the maintainer is named" has "$(field Maintainer)" "@"
  check "the site file is the one configuration file" test "$(dpkg-deb -I "$deb" conffiles)" = /etc/kalvo/KALVO.OWN

  skipped=0
  why=""
  if [ "$(id -u)" != 0 ]; then
    why="needs root for apt-get and a mount namespace"
  elif ! command -v apt-get >/dev/null || ! command -v unshare >/dev/null || ! command -v runuser >/dev/null; then
    why="needs apt-get, unshare and runuser"
  fi
  if [ -z "$why" ]; then
    log=$(mktemp)
    work=$(mktemp -d)
    unshare --mount --propagation private "$0" --inside "$deb" "$work" >"$log" 2>&1
    status=$?
    rmdir "$work"
    cat "$log"
    passed=$((passed + $(grep -c '^ok: ' "$log")))
    failed=$((failed + $(grep -c '^FAILED: ' "$log")))
    if grep -q '^skipped: ' "$log"; then
      skipped=1
    elif [ "$status" != 0 ] && ! grep -q '^FAILED: ' "$log"; then
      echo "FAILED: the install cycle ended with status $status"
      failed=$((failed + 1))
    fi
    rm -f "$log"
  else
    echo "skipped: the install cycle $why"
    skipped=1
  fi
  echo "package: $passed passed, $failed failed, $skipped skipped"
  [ "$failed" = 0 ]
  exit
fi

# Inside the namespace: the overlays first, or nothing at all.
work=$2
if ! mount -t tmpfs kalvo-check "$work"; then
  echo "skipped: the install cycle needs a tmpfs in a mount namespace of its own"
  exit 0
fi
for dir in usr etc var home root; do
  mkdir -p "$work/$dir/upper" "$work/$dir/work"
  if ! mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$work/$dir/upper,workdir=$work/$dir/work" "/$dir"; then
    echo "skipped: the install cycle needs overlayfs over /$dir"
    exit 0
  fi
done
export DEBIAN_FRONTEND=noninteractive
quiet() { "$@" >"$work/last.log" 2>&1 || { cat "$work/last.log"; return 1; }; }
# A package already on the machine is purged here first, in the overlay only.
if dpkg-query -W -f='${Status}' kalvo 2>/dev/null | grep -q 'ok installed'; then quiet apt-get purge -y kalvo; fi

user=kalvo-check
home=/home/$user
quiet useradd --create-home --home-dir "$home" --shell /bin/sh "$user"
# A command run from a directory, with nothing of this script's environment: as the user, as root.
in_dir='cd "$1" && shift && exec "$@"'
as_user() { runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin sh -c "$in_dir" sh "$@"; }
as_root() { env -i HOME="$work/root-home" PATH=/usr/bin:/bin sh -c "$in_dir" sh "$@"; }
mkdir -p "$work/root-home"

check "apt-get install ./$(basename "$deb")" quiet apt-get install -y "$deb"
files=$(dpkg -L kalvo)
out=$(plain as_root / kalvo NOCOLOR NOPAUSE 0101)
check "root lists 1 January from / with the installed database and the site file" \
  has "$out" $'Searching: "KALVO.JAN" - KALVO/PC II history database for January\n       Plus "KALVO.OWN"'
out=$(plain as_user / kalvo NOCOLOR NOPAUSE 1225)
check "a user lists 25 December from /" has "$out" 'Searching: "KALVO.DEC"'
out=$(plain as_user "$home" kalvo NOCOLOR NOPAUSE 0704)
check "a user lists 4 July from the home directory" has "$out" " That's all for KALVO! "
if command -v man >/dev/null; then
  for page in kalvo kalvo-db VUDORER2.EXE; do
    check "man $page" test "$(as_user / env MANPAGER=cat MANWIDTH=80 man "$page" 2>&1 | head -1 | awk '{ print $1 }')" \
      = "$([ "$page" = kalvo-db ] && echo 'KALVO-DB(1)' || echo 'KALVO(1)')"
  done
  as_root / env MANPAGER=cat man kalvo-db >/dev/null 2>&1  # root's reading leaves man-db a formatted copy
else
  echo "skipped: man kalvo needs man-db"
fi

# ONCE for a user: the installed program file is root's, so every run lists until kalvo-db init
# gives the user a marker of their own; then the second run of the day is silent.
once=$(plain as_user / kalvo ONCE NOCOLOR NOPAUSE; plain as_user / kalvo ONCE NOCOLOR NOPAUSE)
check "a user's ONCE without a marker of their own lists every run" \
  test "$(grep -c "That's all for KALVO!" <<<"$once")" = 2
check "kalvo-db init as a user" quiet as_user "$home" kalvo-db init
own=$home/.local/share/kalvo
check "init linked the month files and made the marker" \
  test "$(readlink "$own/KALVO.JAN")" = /usr/share/kalvo/KALVO.JAN -a -f "$own/VUDORER2.EXE"
first=$(plain as_user / kalvo ONCE NOCOLOR NOPAUSE)
second=$(plain as_user / kalvo ONCE NOCOLOR NOPAUSE)
check "the user's first ONCE run lists, the second prints nothing" \
  test "$(grep -c "That's all for KALVO!" <<<"$first")" = 1 -a -z "$second"
quiet as_user "$home" kalvo-db add "$own/KALVO.OWN" B 0101 1990 "A friend of the user born"
record() { find "$own" -printf '%P %y %m %s %T@ %l\n' | sort; sha256sum "$own"/KALVO.OWN "$own"/VUDORER2.EXE; }
users_own=$(record)

# The administrator's site file, and an upgrade: the month files are the package's again, the site
# file stays as the administrator left it.
check "root adds to the site file through the installed database's link" \
  quiet as_root / kalvo-db add /usr/share/kalvo/KALVO.OWN B 0101 1950 "A friend of the site born"
out=$(plain as_root / kalvo NOCOLOR NOPAUSE 0101)
check "root's listing shows the site's own entry" has "$out" "In 1950 A friend of the site born"
site=$(sha256sum </etc/kalvo/KALVO.OWN)
printf '!an older database\r\nzzzzzzzzzz\r\nzzzzzzzzzz\r\n' >/usr/share/kalvo/KALVO.JAN
quiet dpkg-deb -R "$deb" "$work/next"
sed -i 's/^Version: .*/&+check1/' "$work/next/DEBIAN/control"
next=$work/kalvo_next.deb
quiet dpkg-deb --root-owner-group -b "$work/next" "$next"
check "apt-get install of the next version over it" quiet apt-get install -y "$next"
check "the upgrade kept the changed site file, with no copy beside it" \
  test "$(sha256sum </etc/kalvo/KALVO.OWN)" = "$site" -a -z "$(ls /etc/kalvo | grep -v '^KALVO.OWN\(.bak\)\?$')"
check "the upgrade brought the package's month file" cmp -s /usr/share/kalvo/KALVO.JAN "$work/next/usr/share/kalvo/KALVO.JAN"
check "the version is the next one" test "$(dpkg-query -W -f='${Version}' kalvo)" = "$(dpkg-deb -f "$next" Version)"

# What is left of the package: its paths that are still there, but for directories other
# packages own as well.
left() {
  while IFS= read -r path; do
    [ "$path" != /. ] || continue
    [ -e "$path" ] || [ -L "$path" ] || continue
    [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" 2>/dev/null | grep -qv '^kalvo:' && continue
    echo "$path"
  done <<<"$files"
}
check "apt-get remove" quiet apt-get remove -y kalvo
check "remove leaves only the site file, a configuration file" test "$(left | tr '\n' ' ')" = "/etc/kalvo /etc/kalvo/KALVO.OWN "
check "apt-get purge" quiet apt-get purge -y kalvo
check "purge leaves nothing of the package, the site file's backup neither" test -z "$(left)" -a ! -e /etc/kalvo
check "nor man-db's formatted copies of its pages" \
  test -z "$(find /var/cache/man \( -name 'kalvo*' -o -name 'VUDORER2.EXE*' \) 2>/dev/null)"
check "the package is gone from dpkg's database" test -z "$(dpkg-query -W -f='${Status}' kalvo 2>/dev/null | grep -v not-installed)"
check "the user's own data directory is as it was" test "$(record)" = "$users_own"
echo "inside: $passed passed, $failed failed"
[ "$failed" = 0 ]
