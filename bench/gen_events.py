#!/usr/bin/env python3
"""Writes, from a seed, a sorted December month file of N entries and a personal file, and the
same entries for tools a user might pick instead: the BSD `calendar` utility, `remind` and `gcal`.

    gen_events.py --entries N --seed S --out DIR [--day 16]

DIR/kalvo/KALVO.DEC and DIR/kalvo/KALVO.OWN are in the event format (CR LF, a header line, two
closing lines of ten 'z'); DIR/calendar/calendar, DIR/remind/reminders.rem and DIR/gcal/dates.rc
hold every entry that can be listed on some day (weekday lines and '*' notes have no counterpart there, and a
whole-month entry becomes one line per day for calendar, which has no form for it).
DIR/expected holds how many entries the listing of 12/<day> must show.
"""
import argparse
import os
import random

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
DAYS_IN = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
WORDS = ("the of and a town river bridge council mayor first new old church school railway "
         "harbour storm fire flood market opened closed founded elected born died painter poet "
         "composer engineer inventor king queen treaty signed battle fought ship launched "
         "station library museum theatre choir orchestra lighthouse tram mill canal factory "
         "strike election charter university hospital newspaper printed published city "
         "north south east west great small royal public free local famous").split()
WILD = ["  ", "00", "??", " ?", "? "]


def text(rng):
    words = []
    target = rng.randint(4, 46)
    length = -1
    while length < target:
        w = rng.choice(WORDS)
        words.append(w)
        length += len(w) + 1
    s = " ".join(words)
    return s[0].upper() + s[1:]


def year_field(rng):
    r = rng.random()
    if r < 0.85:
        return "%04d" % rng.randint(1000, 2025)
    if r < 0.95:
        return "    "
    return "%02d  " % rng.randint(10, 20)  # a year of which the last digits are unknown


def date_fields(rng, month_file):
    """Month and day columns: mostly a real date, some of the every-month / every-day forms,
    and a few that never match (both wildcards, a blank beside a digit)."""
    r = rng.random()
    month = "12" if month_file else "%02d" % rng.randint(1, 12)
    day = "%02d" % rng.randint(1, 31 if month_file else DAYS_IN[int(month) - 1])
    if r < 0.004:
        month = rng.choice(WILD)        # this day of every month
    elif r < 0.0045:
        day = rng.choice(WILD)          # every day of the month
    elif r < 0.0046:
        month, day = rng.choice(WILD), rng.choice(WILD)  # never listed
    elif r < 0.0047:
        day = rng.choice([" 5", "1 ", "1?"])             # never listed
    return month, day


def entries(rng, count, month_file):
    out = []
    while len(out) < count:
        r = rng.random()
        kind = "S" if r < 0.64 else "B" if r < 0.89 else "R" if r < 0.99 else "*"
        month, day = date_fields(rng, month_file)
        year = year_field(rng) if kind != "R" or rng.random() < 0.3 else "    "
        flag = " "
        if kind == "R" and month not in WILD and rng.random() < 0.1:
            flag = str(rng.randint(1, 7))
        # A serial number keeps every text apart: gcal shows two equal entries of a day once.
        out.append((kind + month + day + year + flag, "%s, no. %d" % (text(rng), len(out))))
        if kind in "BS" and flag == " " and rng.random() < 0.04 and len(out) < count:
            out.append((kind + month + day + year + "C", "%s, no. %d" % (text(rng), len(out))))
    out.sort(key=lambda e: e[0].encode("latin-1"))  # stable: equal keys keep their order
    return out


def is_wild(field):
    return field[0] in " ?" and field[1] in " ?"


def normal(field):
    return "00" if is_wild(field) else field


def listed_on(key, month, day):
    """The listing's own rule, for a date word (weekday lines never print then)."""
    if key[0] not in "BRS" or key[9] in "1234567":
        return False
    m, d = normal(key[1:3]), normal(key[3:5])
    mm, dd = "%02d" % month, "%02d" % day
    return (m == mm and d == dd) or (m == "00" and d == dd) or (m == mm and d == "00")


def peer_dates(key):
    """(calendar date forms, remind date, gcal date) of an entry, or None when it is never listed."""
    if key[0] not in "BRS" or key[9] in "1234567":
        return None
    m, d = normal(key[1:3]), normal(key[3:5])
    if not (m.isdigit() and d.isdigit()) or (m == "00" and d == "00"):
        return None
    mi, di = int(m), int(d)
    if m == "00":
        return ["%d *" % di], "%d" % di, "000000%02d" % di
    if not 1 <= mi <= 12:
        return None
    name = MONTHS[mi - 1]
    if d == "00":
        return ["%s %d" % (name, x) for x in range(1, DAYS_IN[mi - 1] + 1)], name, "0000%02d00" % mi
    if not 1 <= di <= DAYS_IN[mi - 1]:
        return None
    return ["%s %d" % (name, di)], "%s %d" % (name, di), "0000%02d%02d" % (mi, di)


def write_event_file(path, header, lines):
    with open(path, "wb") as f:
        f.write(("!" + header + "\r\n").encode("latin-1"))
        for key, body in lines:
            f.write((key + body + "\r\n").encode("latin-1"))
        f.write(b"zzzzzzzzzz\r\nzzzzzzzzzz\r\n")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--entries", type=int, required=True)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--out", required=True)
    p.add_argument("--day", type=int, default=16)
    p.add_argument("--own", type=int, default=200, help="entries in the personal file")
    a = p.parse_args()
    rng = random.Random(a.seed)
    month = entries(rng, a.entries, True)
    own = entries(rng, a.own, False)
    for sub in ("kalvo", "calendar", "remind", "gcal"):
        os.makedirs(os.path.join(a.out, sub), exist_ok=True)
    write_event_file(os.path.join(a.out, "kalvo", "KALVO.DEC"),
                     "Generated history for December, seed %d" % a.seed, month)
    write_event_file(os.path.join(a.out, "kalvo", "KALVO.OWN"),
                     "Generated personal dates, seed %d" % a.seed, own)
    expected = 0
    with open(os.path.join(a.out, "calendar", "calendar"), "w") as cal, \
            open(os.path.join(a.out, "remind", "reminders.rem"), "w") as rem, \
            open(os.path.join(a.out, "gcal", "dates.rc"), "w") as gcal:
        cal.write("LANG=C\n")
        for key, body in month + own:
            expected += listed_on(key, 12, a.day)
            dates = peer_dates(key)
            if dates is None:
                continue
            for form in dates[0]:
                cal.write("%s\t%s\n" % (form, body))
            rem.write("REM %s MSG %s\n" % (dates[1], body))
            gcal.write("%s %s\n" % (dates[2], body))
    with open(os.path.join(a.out, "expected"), "w") as f:
        f.write("%d\n" % expected)


if __name__ == "__main__":
    main()
