#!/usr/bin/python3
"""Types the start date into the running program as a person types it, with real key events on a
virtual display, in three short date formats: en_US (M/d/yyyy), German (d.M.yyyy) and the C
locale's d MMM yyyy, a month name. Reads the picker's text back over the accessibility bus, and
the day offset's description, whose chart values at the centre are checked against values computed
here from the periods and the typed date alone.

Runs inside a D-Bus session (dbus-run-session) on a private X server (scripts/with-xvfb.sh). Exits
with 77 when the accessibility bus cannot start there."""

import argparse
import datetime
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import read_window as window  # noqa: E402  (starts nothing; needs the accessibility bus)
import atspibus  # noqa: E402
import programinfo  # noqa: E402
from atspibus import wait_for, xdotool  # noqa: E402
from orca_speech import cycle_reading, reading_pattern  # noqa: E402
from read_window import MAIN, fail  # noqa: E402

TYPED = datetime.date(1990, 7, 15)
# Locale, the keys a person types into the start date, the text the picker then shows, and the
# pattern of the dates it shows (for the current date).
CASES = [
    ("en_US.UTF-8", "7/15/1990", "7/15/1990", "%m/%d/%Y"),
    ("en_US.UTF-8", "7 Right 15 Right 1990", "7/15/1990", "%m/%d/%Y"),
    ("de_DE.UTF-8", "15.7.1990", "15.07.1990", "%d.%m.%Y"),
    ("C", "15 jul 1990", "15 Jul 1990", "%d %b %Y"),
]


def type_keys(keys):
    """Characters typed one by one, and key names (Right) pressed, as a person types."""
    for word in keys.split(" ") if " Right " in keys else [keys]:
        if word == "Right":
            xdotool("key", "Right")
        else:
            xdotool("type", "--delay", "120", word)
        time.sleep(0.1)


def run_case(program_path, title, locale, keys, shown, pattern):
    program = window.Program(program_path, 1, locale)
    try:
        main = program.window(window.atspi_role_of(MAIN.role), title)
        controls = window.find_table_controls(main, MAIN)
        picker, offset = controls["DateTimePicker1"], controls["ScrollBar1"]
        top = window.TopLevel(title, 1)
        xdotool("windowfocus", "--sync", top.id)
        window.focus_on("DateTimePicker1", picker)
        type_keys(keys)
        xdotool("key", "Tab")
        wait_for(f"{shown!r} in the start date", lambda: window.text_of(picker) == shown)
        today = datetime.datetime.strptime(window.text_of(controls["DateTimePicker2"]), pattern).date()
        expected = reading_pattern(cycle_reading(today, (today - TYPED).days))
        wait_for(f"the chart's values for a start on {TYPED} in {offset.description!r}",
                 lambda: re.search(expected, offset.description))
        print(f"{locale}: typed {keys!r}: start date {window.text_of(picker)!r}; day offset {offset.description!r}")
    finally:
        program.end()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    args = parser.parse_args()
    title, _ = programinfo.read(os.path.dirname(os.path.abspath(args.program)))
    # The locales are made for the run, so the machine needs none generated beforehand.
    with tempfile.TemporaryDirectory() as locales:
        for name, source in [("en_US.UTF-8", "en_US"), ("de_DE.UTF-8", "de_DE")]:
            subprocess.run(["localedef", "-i", source, "-f", "UTF-8", os.path.join(locales, name)],
                           stderr=subprocess.DEVNULL, check=False)
            if not os.path.isdir(os.path.join(locales, name)):
                fail(f"localedef could not make {name}")
        os.environ["LOCPATH"] = locales
        try:
            for case in CASES:
                run_case(args.program, title, *case)
        except atspibus.TimedOut as timeout:
            fail(str(timeout))


if __name__ == "__main__":
    main()
