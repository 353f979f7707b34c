"""A reader of the registry export file (REGEDIT4 text) in which the program keeps its settings on
Linux, written apart from the program's own codec so that a test can judge the file the program
leaves. It reads the file as the program must write it, strictly: ASCII, one kind of line end
throughout, the header first, every line in a section, and the key's values as binary ("hex:"),
continued over lines with a backslash."""

import collections
import re
from typing import NamedTuple


class NotWhole(Exception):
    """A file that cannot be read as a registry export file at all."""


class Document(NamedTuple):
    newline: str  # "\r\n" or "\n"
    sections: dict  # {section name as written: [its lines, as written]}, in the file's order
    values: dict  # {value name, lower case: its bytes} of the key that was asked for
    problems: list  # what is not whole, in words; empty for a whole file


def read(data, key):
    """The file's sections and the binary values of key (its name matched without regard to case).
    Raises NotWhole where the file is no such file or lacks the key; lists the lesser faults in
    problems."""
    problems = []
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError:
        raise NotWhole("the settings file holds bytes that are not ASCII")
    newline = "\r\n" if "\r\n" in text else "\n"
    if re.search("\r(?!\n)|(?<!\r)\n" if newline == "\r\n" else "\r", text):
        raise NotWhole(f"the settings file mixes line ends:\n{text!r}")
    if not text.endswith(newline):
        problems.append("the last line is not ended")
    lines = text.split(newline)
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines[0] != "REGEDIT4":
        raise NotWhole(f"the settings file does not start with REGEDIT4: {lines[:1]!r}")
    sections = collections.OrderedDict()
    section = None
    for line in lines[1:]:
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
            if section.lower() in (s.lower() for s in sections):
                problems.append(f"section [{section}] appears twice")
            sections[section] = []
        elif section is None:
            if line.strip():
                problems.append(f"a line before any section: {line!r}")
        else:
            sections[section].append(line)
    ours = [s for s in sections if s.lower() == key.lower()]
    if not ours:
        raise NotWhole(f"the settings file has no [{key}] section:\n{text}")
    values = {}
    joined = []
    for line in sections[ours[0]]:
        if joined and joined[-1].endswith("\\"):
            joined[-1] = joined[-1][:-1] + line.strip()
        else:
            joined.append(line)
    for line in joined:
        if not line.strip() or line.lstrip().startswith(";"):
            continue
        found = re.fullmatch(r'"([^"\\]*)"=hex:((?:[0-9a-fA-F]{2},)*[0-9a-fA-F]{2})', line)
        if not found:
            problems.append(f"a line in the key that is no binary value: {line!r}")
            continue
        name = found.group(1).lower()
        if name in values:
            problems.append(f"value {name!r} appears twice")
        values[name] = bytes(int(b, 16) for b in found.group(2).split(","))
    return Document(newline, sections, values, problems)
