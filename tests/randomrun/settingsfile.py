"""The settings file the program leaves, judged without the program's code: read with the REGEDIT4
reader of tests/support, its values checked against what the program can write; and a file as an
earlier run or another program may have left it, to start the program on."""

import math
import os
import datetime
import struct

import regedit4
from program import Failure

SETTINGS_KEY = "HKEY_CURRENT_USER\\Kelvara\\reg"
SETTINGS_NAMES = ("tf", "te", "ti", "start")


def double_bytes(value):
    return struct.pack("<d", value)


def period_of(frequency):
    """The period field's number (days, as the dialog's 00.0000 mask holds it) whose frequency this
    is, or None when none is: the program stores 6.2832 / period."""
    if not math.isfinite(frequency) or frequency <= 0:
        return None
    units = 6.2832 / frequency * 10000  # ten-thousandths of a day
    whole = round(units)
    if not 1 <= whole <= 999999 or abs(units - whole) > 1e-6 * whole:
        return None
    return whole / 10000


def start_date(value):
    """The calendar date a start value stands for (days since 30 December 1899, the time of day
    as the fraction's size, the day counted towards zero), or None outside the pickers' years."""
    if not math.isfinite(value) or abs(value) > 1e7:
        return None
    milliseconds = round(value * 86400000)
    days = abs(milliseconds) // 86400000 * (1 if milliseconds >= 0 else -1)
    try:
        date = datetime.date(1899, 12, 30) + datetime.timedelta(days=days)
    except OverflowError:
        return None
    return date if datetime.date(1601, 1, 1) <= date <= datetime.date(9999, 12, 31) else None


def parse_settings(data):
    """Reads the settings file: (newline, {section: [lines]}, {name: bytes} of the program's key).
    Raises Failure naming what is not whole."""
    try:
        newline, sections, values, problems = regedit4.read(data, SETTINGS_KEY)
    except regedit4.NotWhole as error:
        raise Failure(str(error))
    text = data.decode("ascii")
    for name in SETTINGS_NAMES:
        if name not in values:
            problems.append(f"value {name!r} is missing")
        elif len(values[name]) != 8:
            problems.append(f"value {name!r} has {len(values[name])} bytes, not 8")
    extra = sorted(set(values) - set(SETTINGS_NAMES))
    if extra:
        problems.append(f"values the program never writes: {extra}")
    if not problems:
        for name in SETTINGS_NAMES[:3]:
            frequency = struct.unpack("<d", values[name])[0]
            if period_of(frequency) is None:
                problems.append(f"frequency {name} = {frequency!r} is not 6.2832 over a period of 0.0001 to 99.9999")
        start = struct.unpack("<d", values["start"])[0]
        if start_date(start) is None:
            problems.append(f"start = {start!r} is no date from 1601 to 9999")
    if problems:
        raise Failure("the settings file is not whole: " + "; ".join(problems) + f"\n--- the file ---\n{text}---")
    return newline, sections, values


def prepared_settings(rng):
    """A settings file as an earlier run or another program may have left it: random stored values
    the program can have written, and lines of another key that a save must keep."""
    periods = [rng.randint(1, 999999) / 10000 for _ in range(3)]
    start = rng.uniform(-100000, 2900000)
    values = [6.2832 / p for p in periods] + [start]
    newline = rng.choice(["\r\n", "\n"])
    foreign = {"HKEY_CURRENT_USER\\Software\\Other": ['"kept"="as it was"', '"number"=dword:0000002a', ""]}
    lines = ["REGEDIT4", ""]
    for name, body in foreign.items():
        lines += [f"[{name}]"] + body
    lines.append(f"[{SETTINGS_KEY}]")
    for name, value in zip(SETTINGS_NAMES, values):
        lines.append(f'"{name}"=hex:' + ",".join(f"{b:02x}" for b in double_bytes(value)))
    lines.append("")
    return newline.join(lines) + newline, newline, foreign


def check_settings(folder, prepared):
    """The settings file after the program ended: whole, alone in its folder (nothing set aside, no
    lock or temporary file left), and, when the run wrote it first, another key's lines kept."""
    path = os.path.join(folder, "Kelvara", "reg.reg")
    if not os.path.isfile(path):
        raise Failure("no settings file after Quit at $XDG_CONFIG_HOME/Kelvara/reg.reg")
    left = sorted(set(os.listdir(os.path.dirname(path))) - {"reg.reg"})
    if left:
        raise Failure(f"files left beside the settings file after the program ended: {left}")
    with open(path, "rb") as f:
        data = f.read()
    newline, sections, values = parse_settings(data)
    if prepared:
        _, wrote_newline, foreign = prepared
        if newline != wrote_newline:
            raise Failure(f"the save changed the file's line ends from {wrote_newline!r} to {newline!r}")
        for name, body in foreign.items():
            if sections.get(name) != body:
                raise Failure(f"the save changed another key's lines [{name}]: {sections.get(name)!r}, "
                              f"was {body!r}")
    return data, values

