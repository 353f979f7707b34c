#!/usr/bin/python3
"""Runs the program under a real screen reader, Orca, on a private virtual display and D-Bus
session, drives it with the keyboard and the mouse as a blind user would, and checks what Orca
says: the lines "SPEECH OUTPUT: '...'" of its debug log. One Orca session for every check.

Checked: each colour box's label and colour on focus, on change and in "where am I"; the sliders'
values; the day offset's caption and the chart's values at its centre, computed here from the periods
alone, on focus, on change and in "where am I"; the summary key's levels with each cycle's next
critical day, worked out here, and the play key naming the curves; the same reading for the day under
the mouse over the chart; each period field's whole text on the first Tab, on the way back and as it changes; that
Ctrl+Right and Ctrl+Left in an emptied period field leave the program answering; and that the word
keys in a date picker, held, leave the program answering, after which a client outside asks the
picker every word and line question at every offset of its text and gets an answer to each.

The window's title and the chart's place are read from the program's build folder (program-title,
program-geometry). Run inside dbus-run-session. Exits with 77 when the accessibility bus or Orca
cannot start."""

import argparse
import datetime
import math
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", folder) for folder in ("", "support")]
import atspibus  # noqa: E402  (pyatspi is imported once the session's bus is up)
import programinfo  # noqa: E402
from atspibus import SKIP, xdotool  # noqa: E402

TITLE = None  # read from the build folder
CHART = None  # the chart's left, top, width, height in the window, read from the build folder
WAIT = atspibus.WAIT  # seconds: the bound on each wait for speech
MAX_FAILED_STEPS = 4
SOUND_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "soundserver.sh")

# The periods the fields start with; a cycle's frequency is 6.2832 / period radians per day.
PERIODS = {"physical": 23.6884, "emotional": 28.4261, "intellectual": 33.1638}


def skip(why):
    print(f"SKIP: {why}", file=sys.stderr)
    sys.exit(SKIP)


class Failed(Exception):
    pass


# One utterance in Orca's debug log: "SPEECH OUTPUT: '...'", then what Orca adds about the voice.
# Orca 43 writes the voice as a dict right after the text ('Yellow'{...}), after a voice name
# ('Yellow' voice=uppercase{...}) or after a space (key and character echo: 'a' {...}), and a list
# of voices as [...]; Orca 48 writes the dict after a space ('Screen reader on.' {'established':
# False, ...}), possibly wrapped over several lines. The text ends at the last quote that such an
# addition or the line's end follows: a dict's own quotes are followed by ":", "," or "}".
SPEECH_OUTPUT = re.compile(r"SPEECH OUTPUT: '(.*)'(?: ?voice=[\w-]+)? ?(?:[{\[].*)?$")
# Orca 48 keeps what it generated of each object's description and clears all of it every two
# seconds, logging each clearing; Orca 43 keeps nothing.
DESCRIPTIONS_CLEARED = "GENERATOR: Clearing cache."


def utterance(line):
    """The text Orca spoke, from one line of its debug log; None for other lines."""
    found = SPEECH_OUTPUT.search(line)
    return found.group(1) if found else None


class Speech:
    """Orca's debug log read as it is written: the log goes to a pseudo-terminal, so Orca's Python
    flushes it at every line."""

    def __init__(self):
        self.master, slave = pty.openpty()
        tty.setraw(slave)
        self.path = os.ttyname(slave)
        self.slave = slave
        self.lines = []
        self.spoken = []
        self.clearings = 0
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            *complete, pending = pending.split(b"\n")
            with self.lock:
                for raw in complete:
                    line = raw.decode("utf-8", "replace").rstrip("\r")
                    self.lines.append(line)
                    if DESCRIPTIONS_CLEARED in line:
                        self.clearings += 1
                    said = utterance(line)
                    if said is not None:
                        self.spoken.append(said)

    def mark(self):
        with self.lock:
            return len(self.spoken)

    def since(self, mark):
        with self.lock:
            return self.spoken[mark:]

    def wait(self, what, mark, condition, timeout=WAIT):
        """Waits until condition holds for the utterances since mark; returns them."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            said = self.since(mark)
            if condition(said):
                return said
            time.sleep(0.05)
        raise Failed(f"{what}: Orca said {self.since(mark)}")

    def wait_for(self, what, mark, *patterns, timeout=WAIT):
        """Waits until every pattern (a regular expression) matches one utterance since mark."""
        return self.wait(what, mark, lambda said: all(any(re.search(p, s) for s in said) for p in patterns),
                         timeout)

    def wait_descriptions_cleared(self, timeout=WAIT):
        """Waits until an Orca that keeps descriptions has let go of those it holds now: "where am I"
        right after a change would read the description from before it."""
        with self.lock:
            seen = self.clearings
        deadline = time.monotonic() + timeout
        while seen and time.monotonic() < deadline:
            with self.lock:
                if self.clearings > seen:
                    return
            time.sleep(0.05)

    def settle(self, quiet=0.6, timeout=WAIT):
        """Waits until Orca has said nothing new for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        count, since = self.mark(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = self.mark()
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return


def key(*names):
    # Modifiers are not cleared: with_modifier holds them down for Orca to see.
    atspibus.key(*names, clear_modifiers=False, delay=80)


def with_modifier(modifier, name):
    """Holds the modifier as a person does, so that Orca sees it down with the key."""
    xdotool("keydown", modifier)
    time.sleep(0.1)
    xdotool("key", name)
    time.sleep(0.1)
    xdotool("keyup", modifier)


def hold_modifier(modifier, name, times):
    """The key pressed `times` times while the modifier is held, as a held key repeats."""
    xdotool("keydown", modifier)
    time.sleep(0.1)
    xdotool("key", "--repeat", times, "--delay", "80", name)
    time.sleep(0.1)
    xdotool("keyup", modifier)


def start_display(work):
    """A private Xvfb on a display number it picks itself (race-free with other servers)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-dpi", "96",
                               "-nolisten", "tcp", "-noreset"], pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + WAIT
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        server.kill()
        raise Failed("the virtual display did not start")
    return server, f":{number.decode().strip()}"


def prepare_home(work):
    """Speech through espeak-ng into a null audio driver (with no sound card the stock set-up
    stalls after two sentences), and Orca's settings: desktop keys, mouse review on."""
    home = os.path.join(work, "home")
    config = os.path.join(home, ".config")
    os.makedirs(os.path.join(config, "speech-dispatcher"))
    with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as conf:
        conf.write('AudioOutputMethod "libao"\nDefaultModule espeak-ng\n'
                   'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n')
    with open(os.path.join(home, ".libao"), "w") as conf:
        conf.write("default_driver=null\n")
    orca = os.path.join(home, "orca")
    os.makedirs(orca)
    general = {"keyboardLayout": 1, "enableMouseReview": True, "enableTutorialMessages": False,
               "startingProfile": ["Default", "default"]}
    with open(os.path.join(orca, "user-settings.conf"), "w") as conf:
        import json
        json.dump({"general": general, "pronunciations": {}, "keybindings": {},
                   "profiles": {"default": dict(general, profile=["Default", "default"])}}, conf)
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    return {"HOME": home, "XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": runtime,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache")}, orca


def own_processes():
    """unshare's options that give Orca a process namespace and /proc of its own: Orca ends, or
    refuses to start beside, every process named orca of the user, whatever its session (a user's
    own screen reader, another run's Orca). One who is not root needs a user namespace that maps
    them to themselves, which the kernel refuses in a chroot: None where none can be made. A shell is
    the namespace's first process, as Orca could not end itself by a signal there. The propagation
    of mounts is left as it is, which a chroot's root cannot change; unshare makes its /proc private."""
    options = ["unshare", "--pid", "--fork", "--mount-proc", "--propagation", "unchanged", "--kill-child"]
    if os.getuid() != 0:
        options += ["--user", "--map-current-user"]
    options += ["sh", "-c", '"$@"; exit $?', "sh"]
    if shutil.which("unshare") and subprocess.run(options + ["true"], stdout=subprocess.DEVNULL,
                                                  stderr=subprocess.DEVNULL, timeout=WAIT).returncode == 0:
        return options
    return None


def other_orcas():
    """The processes named orca of this user, as Orca itself finds them."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
    return found.stdout.split()


def refuse_beside(others):
    raise Failed(f"another Orca of this user runs (process {', '.join(others)}) and this test's Orca cannot "
                 "have processes of its own here (no user namespace, as in a chroot); the test leaves that "
                 "Orca running, so its own cannot start: end it, or run the test as root")


class Session:
    def __init__(self, program, work):
        self.work = work
        self.processes = []
        # A start that fails or skips still ends what it started.
        try:
            self.start(program)
        except BaseException:
            self.end()
            raise

    def start(self, program):
        work = self.work
        env, self.orca_settings = prepare_home(work)
        os.environ.update(env)
        os.environ.update({"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"})
        os.environ.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        os.environ.pop("QT_QPA_PLATFORM", None)
        xvfb, display = start_display(work)
        self.processes.append(xvfb)
        os.environ["DISPLAY"] = display
        self.log = open(os.path.join(work, "processes.log"), "w")
        launcher = self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        if not self.wait_bus(launcher):
            skip("the accessibility bus (at-spi2-core) cannot start in this session")
        self.spawn(["openbox", "--sm-disable"])
        self.speech = Speech()
        mark = self.speech.mark()
        isolation = own_processes()
        if isolation:
            # A process named orca outside, which this session's Orca must leave running.
            sentinel = os.path.join(work, "sentinel", "orca")
            os.makedirs(os.path.dirname(sentinel))
            shutil.copy(shutil.which("sleep"), sentinel)
            # Reaped as soon as it ends, as a desktop reaps its screen reader: Orca waits while
            # a process of the name is left, even one that has ended.
            self.sentinel = threading.Thread(target=self.spawn([sentinel, "infinity"]).wait, daemon=True)
            self.sentinel.start()
        elif other_orcas():
            refuse_beside(other_orcas())
        self.orca = self.spawn((isolation or []) + ["orca", "-u", self.orca_settings, "--debug-file", self.speech.path])
        try:
            self.speech.wait("Orca starting", mark, lambda said: any("Screen reader on" in s for s in said),
                             atspibus.START)
        except Failed:
            if self.orca.poll() is not None:
                if not isolation and other_orcas():
                    refuse_beside(other_orcas())
                skip(f"Orca cannot start here (exit code {self.orca.returncode}); see {work}/processes.log")
            raise
        self.speech.settle()
        if isolation and not self.sentinel.is_alive():
            raise Failed("Orca's start ended another process named orca of this user")
        # A sound server of the session's own with a null sink, where one is installed (PulseAudio,
        # or PipeWire), so the chart's play has a device; without one the program says it has none.
        self.sound_dir = os.path.join(work, "sound")
        self.sound = subprocess.run([SOUND_SERVER, "start", self.sound_dir, "sink_name=orca_test"],
                                    stdout=self.log, stderr=self.log, timeout=WAIT).returncode == 0
        if self.sound:
            os.environ["PULSE_SERVER"] = "unix:" + os.path.join(self.sound_dir, "pulse", "native")
        mark = self.speech.mark()
        config = os.path.join(work, "program-config")
        self.program = self.spawn([program], env=dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="xcb"))
        self.opening = self.speech.wait_for("the window's title when the program starts", mark, re.escape(TITLE),
                                            timeout=atspibus.START)
        self.speech.settle()

    def spawn(self, command, env=None):
        process = subprocess.Popen(command, env=env, stdout=self.log, stderr=self.log, start_new_session=True)
        self.processes.append(process)
        return process

    def wait_bus(self, launcher):
        """Waits until the launcher started here owns the accessibility bus's name. Asking the bus for
        its address before then would make the session bus start a launcher of its own, without this
        session's display: the registry it starts sends no pointer events, so Orca's mouse review
        would say nothing."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline and launcher.poll() is None:
            owner = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                    "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                    "string:org.a11y.Bus"], capture_output=True, text=True, timeout=WAIT)
            if owner.returncode == 0:
                if owner.stdout.split()[-1] != str(launcher.pid):
                    raise Failed("another accessibility bus launcher than this session's owns the bus")
                return True
            time.sleep(0.1)
        return False

    def alive(self):
        """The program still answers: its window is found by the window manager's clients."""
        return self.program.poll() is None

    def end(self):
        if getattr(self, "sound", False):
            subprocess.run([SOUND_SERVER, "stop", self.sound_dir], timeout=WAIT)
        # Each process was started by this session, most in a process group of its own.
        for process in reversed(self.processes):
            if process.poll() is None:
                # Orca's unshare passes no signal on; Orca is in its process group.
                if process is getattr(self, "orca", None):
                    os.killpg(process.pid, signal.SIGTERM)
                else:
                    process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        with open(os.path.join(self.work, "orca-debug.log"), "w") as log:
            log.write("\n".join(self.speech.lines if hasattr(self, "speech") else []))


def cycle_reading(day, days_from_start):
    """What the chart's reading must say for a day, computed here from the periods alone."""
    parts = []
    total, total_slope = 0.0, 0.0
    for name, period in PERIODS.items():
        w = 6.2832 / period
        value, slope = math.sin(w * days_from_start), w * math.cos(w * days_from_start)
        total += value
        total_slope += slope
        parts.append((name, value, slope))
    parts.append(("sum", total, total_slope))
    return parts


def reading_pattern(parts):
    """A pattern for the spoken reading; a percentage that sits on a rounding edge may go either way."""
    pieces = []
    for name, value, slope in parts:
        percent = 100 * value
        options = {round(percent)}
        if abs(percent - round(percent)) > 0.45:
            options |= {math.floor(percent), math.ceil(percent)}
        texts = "|".join(re.escape(f"+{p}" if p > 0 else f"{p}") for p in sorted(options))
        trend = "rising" if slope > 0 else "falling"
        pieces.append(f"{name} (?:{texts}) ?(?:%|percent) {trend}")
    return r",? ".join(pieces)


class Checks:
    def __init__(self, speech):
        self.speech = speech
        self.failures = []
        self.report = []

    def step(self, what, action, *patterns, timeout=WAIT):
        """Does action, then waits until Orca has said something matching every pattern."""
        mark = self.speech.mark()
        action()
        try:
            said = self.speech.wait_for(what, mark, *patterns, timeout=timeout)
        except Failed as failure:
            self.failures.append(str(failure))
            # Each step after would wait out its bound as well, past the test's own time limit.
            if len(self.failures) >= MAX_FAILED_STEPS:
                raise Failed(f"{len(self.failures)} steps failed, the rest not tried: " + "; ".join(self.failures))
            said = self.speech.since(mark)
        self.speech.settle()
        said = self.speech.since(mark)
        self.report.append(f"{what}: {said}")
        return said

    def true(self, what, condition):
        if not condition:
            self.failures.append(what)


def text_questions(pid, name):
    """Asks the program's text control of that name, from outside over the accessibility bus as a
    screen reader does, the word and line questions before, at and after every offset from -1 to
    past the end; returns the text and what went wrong. A question the program does not answer
    fails within the bus library's call timeout."""
    import pyatspi  # the bus is up once the session is

    def find(node, depth=0):
        if node.name == name and node.getRole() == pyatspi.ROLE_SPIN_BUTTON:
            return node
        for i in range(node.childCount if depth < 8 else 0):
            found = find(node.getChildAtIndex(i), depth + 1)
            if found:
                return found
        return None

    app = atspibus.find_app(pid)
    control = find(app) if app else None
    if control is None:
        return None, [f"no spin button {name!r} on the accessibility bus"]
    if not control.getState().contains(pyatspi.STATE_FOCUSED):
        return None, [f"{name!r} lost the focus"]
    text = control.queryText()
    whole = text.getText(0, -1)
    n = len(whole)
    words = [(m.start(), m.end()) for m in re.finditer(r"\S+", whole)]
    problems = []
    for boundary in ["WORD_START", "WORD_END", "LINE_START", "LINE_END"]:
        kind = getattr(pyatspi, f"TEXT_BOUNDARY_{boundary}")
        for offset in range(-1, n + 2):
            for piece in ["Before", "At", "After"]:
                question = f"getText{piece}Offset({offset}, {boundary})"
                try:
                    said, start, end = getattr(text, f"getText{piece}Offset")(offset, kind)
                except Exception as error:  # a time-out or an error from the bus
                    # A program that did not answer is likely to answer nothing more.
                    return whole, problems + [f"{question}: no answer ({error})"]
                if not atspibus.piece_lies_on_its_offsets(said, start, end, whole):
                    problems.append(f"{question}: {said!r} over [{start}, {end}) of {whole!r}")
                elif piece == "At" and 0 <= offset < n and start != -1:
                    # The piece at an offset inside the text holds it: a line is the whole text, a
                    # word the whole of the word the offset is in.
                    inside = [w for w in words if w[0] <= offset < w[1]]
                    if not start <= offset < end:
                        problems.append(f"{question}: [{start}, {end}) does not hold the offset")
                    elif boundary.startswith("LINE") and (start, end) != (0, n):
                        problems.append(f"{question}: {said!r} is not the whole line {whole!r}")
                    elif boundary.startswith("WORD") and inside and said.strip() != whole[slice(*inside[0])]:
                        problems.append(f"{question}: {said!r} is not the word {whole[slice(*inside[0])]!r}")
    return whole, problems


def date_words(date):
    return f"{date:%A}, {date.day} {date:%B %Y}"


def run(checks, session):
    speech = session.speech

    def where_am_i():
        speech.wait_descriptions_cleared()
        key("KP_Enter")

    checks.report.append(f"start: {session.opening}")

    # The start date has the focus. The word keys move between its fields, held or not, and leave
    # the focus there; a screen reader asks for the word at the caret after each.
    checks.step("End in the start date", lambda: key("End"), r".")
    for name, last in [("Left", "24"), ("Right", "1988"), ("Left", "24")]:
        checks.step(f"Ctrl+{name} held in the start date", lambda: hold_modifier("ctrl", name, 4), f"^{last}$")
    checks.step("End in the start date again", lambda: key("End"), r"^1988$")
    # Digits typed into a field: the field's new value is heard once the field is taken. Orca works
    # out what a selection change selected from the last selection it processed, and drops a
    # selection event that a newer one of the same control follows in its queue: a key that
    # completes the field within Orca's reach of the one before would be heard as the difference
    # ("4 selected" for 24). So the last digit comes once Orca has taken in the others, as after a
    # person's pause.
    def type_field(*keys):
        key(*keys[:-1])
        speech.settle()
        key(keys[-1])

    checks.step("1990 typed into the start date's year", lambda: type_field("1", "9", "9", "0"), r"^1990$")
    checks.step("Home, 7 typed into the start date's day", lambda: key("Home", "7"), r"^7$")
    checks.step("24 typed back into the day", lambda: type_field("2", "4"), r"^24$")
    checks.step("1988 typed back into the year", lambda: type_field("End", "1", "9", "8", "8"), r"^1988$")
    shown, problems = text_questions(session.program.pid, "Start date")
    checks.report.append(f"word and line questions at every offset of {shown!r}: {len(problems)} wrong or unanswered")
    checks.failures += [f"the start date over the accessibility bus: {problem}" for problem in problems[:10]]

    # The colour boxes: the label names the box, the colour follows it on focus, on change and in
    # "where am I". Orca 48 also speaks the box's name, which Qt makes its current text, between the
    # label and the role ("Physical biorythm color Yellow combo box Yellow."); Orca 43 speaks the
    # label alone there.
    key("Tab")
    checks.step("focus on the physical colour", lambda: key("Tab"),
                r"Physical biorythm color (?:Yellow )?combo box", r"\bYellow\b")
    checks.step("physical colour changed with Down", lambda: key("Down"), r"^Blue\.?$")
    checks.step("where am I on the physical colour", where_am_i, r"Physical biorythm color", r"\bBlue\b")
    checks.step("physical colour back with Up", lambda: key("Up"), r"^Yellow\.?$")

    # The sliders speak their values.
    checks.step("focus on the unit height", lambda: key("Tab", "Tab", "Tab", "Tab", "Tab", "Tab"),
                r"Unit height slider", r"\b22\b")
    checks.step("unit height changed", lambda: key("Up"), r"^21$")
    checks.step("unit height back", lambda: key("Down"), r"^22$")
    checks.step("focus on the day width", lambda: key("Tab"), r"Day width slider", r"\b2\b")
    day_pixels = 3 * 2  # a day is three pixels per step of the day width

    # The day offset speaks its caption and the chart's values at the centre.
    said = checks.step("focus on the day offset", lambda: key("Tab"), r"Day offset scroll bar",
                       r"Current date\. Chart centre \w+day, \d+ \w+ \d{4}: ")
    today = None
    for s in said:
        found = re.search(r"Chart centre (\w+day, \d+ \w+ \d{4})", s)
        if found:
            today = datetime.datetime.strptime(found.group(1), "%A, %d %B %Y").date()
    if today is None:
        checks.failures.append("no date at the chart's centre; the remaining checks need it")
        return
    start = datetime.date(1988, 4, 24)

    def centre_reading(offset):
        day = today + datetime.timedelta(days=offset)
        return re.escape(f"Chart centre {date_words(day)}: ") + reading_pattern(cycle_reading(day, (day - start).days))

    # Each change: the bare value, then the caption's meaning and the chart's values at the centre.
    for keys, offset in [(["Right"], 1), (["Right"], 2), (["Next"], 7)]:
        checks.step(f"day offset {offset}", lambda: key(*keys), f"^{offset}$",
                    f"^{offset} days after current date\\. " + centre_reading(offset))
    day = today + datetime.timedelta(days=7)
    checks.step("where am I on the day offset", where_am_i, r"Day offset",
                re.escape(f"7 days after current date. Chart centre {date_words(day)}: ")
                + reading_pattern(cycle_reading(day, (day - start).days)))

    # The chart by ear, from the day offset: the summary's first two levels, the second with each
    # cycle's next critical day, worked out here from where the sine's zeros lie (m pi / w); then a
    # play, which names the first curve and goes on to the next, or says that there is no sound
    # device, and stops on Ctrl+Shift+P.
    centre = today + datetime.timedelta(days=7)
    checks.step("Ctrl+Shift+S: what the chart shows", lambda: key("ctrl+shift+s"),
                r"^Chart of 125 days, .* centre " + re.escape(date_words(centre)) + r", 6 pixels a day")
    criticals = []
    for name, period in PERIODS.items():
        w = 6.2832 / period
        t = (centre - start).days
        m = math.ceil(t * w / math.pi)
        critical = start + datetime.timedelta(days=math.floor(m * math.pi / w))
        criticals.append(f"{name} [^;]*next critical day {re.escape(date_words(critical))}[^;]*"
                         if critical != centre else f"{name} [^;]*critical on the centre day")
    checks.step("Ctrl+Shift+S again: each cycle's next critical day", lambda: key("ctrl+shift+s"),
                "^" + re.escape(f"Centre day {date_words(centre)}: ") + "; ".join(criticals))
    checks.step("Ctrl+Shift+P plays the chart", lambda: key("ctrl+shift+p"), r"^Physical\.?$")
    if session.sound:
        # The physical curve's tones take 5 seconds, and the emotional one is named after them.
        checks.step("the play goes on to the next curve", lambda: None, r"^Emotional\.?$", timeout=2 * WAIT)
        mark = speech.mark()
        key("ctrl+shift+p")
        time.sleep(8)
        checks.true("Ctrl+Shift+P stopped the play: nothing more is named",
                    not any(re.search(r"^(?:Intellectual|Sum)\.?$", said) for said in speech.since(mark)))
        checks.report.append(f"Ctrl+Shift+P while it plays, and 8 s: {speech.since(mark)}")
    else:
        checks.step("the play without a sound device", lambda: None,
                    r"^No sound device: the chart cannot be played\.?$", timeout=2 * WAIT)
    checks.step("Ctrl+Shift+C chooses a cycle alone", lambda: key("ctrl+shift+c"), r"^Play physical alone\.?$")

    # The mouse over the chart, with Orca's mouse review: the reading for the day under it. The
    # chart's centre column is half its width in; right of it a day starts on its column, left of it
    # a day ends on its column.
    window = atspibus.window_ids(TITLE)[0]
    geometry = xdotool("getwindowgeometry", window)
    wx, wy = map(int, re.search(r"Position: (\d+),(\d+)", geometry).groups())
    left, top, width, height = CHART
    for dx, days in [(2 * day_pixels + 1, 2), (3 * day_pixels, 3), (-day_pixels, -1)]:
        day = today + datetime.timedelta(days=7 + days)
        checks.step(f"mouse over the chart {days:+d} days from the centre",
                    lambda: xdotool("mousemove", wx + left + width // 2 + dx, wy + top + height // 3),
                    "^" + re.escape(f"{date_words(day)}: ") + reading_pattern(cycle_reading(day, (day - start).days)))

    # The period dialog: each field's whole text on focus and as it changes; no hang, whatever the
    # keys ask of an emptied field.
    key("Tab", "Tab")
    checks.step("the period dialog", lambda: key("space"), r"Changing values")
    checks.step("focus on the physical period", lambda: key("Tab", "Tab"), r"Physical activity period text",
                r"^23\.6884\.?$")
    checks.step("focus on the emotional period", lambda: key("Tab"), r"Emotional activity period text",
                r"^28\.4261\.?$")
    checks.step("back on the physical period", lambda: key("shift+Tab"), r"Physical activity period text",
                r"^23\.6884\.?$")
    checks.step("typing into the physical period", lambda: key("Home", "5"), r"^53\.6884\.?$")
    checks.step("emptying the physical period", lambda: (with_modifier("ctrl", "a"), key("Delete")), r".")
    for attempt in range(3):
        mark = speech.mark()
        with_modifier("ctrl", "Right")
        with_modifier("ctrl", "Left")
        speech.settle()
        checks.report.append(f"Ctrl+Right, Ctrl+Left in the emptied field: {speech.since(mark)}")
    # A hung program would take no more keys: Esc restores the text, a second Esc closes the dialog.
    checks.step("Esc in the emptied field puts the text back", lambda: key("Escape"), r"^23\.6884\.?$")
    # The role's name is Orca's: Orca 43 speaks the one Qt gives ("push button"), Orca 48 the one of
    # AT-SPI's own table ("button").
    checks.step("Esc again closes the dialog (the program still answers)", lambda: key("Escape"),
                r"Change period values (?:push )?button", timeout=2 * WAIT)
    checks.true("the program is still running", session.alive())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    args = parser.parse_args()
    global TITLE, CHART
    TITLE, geometry = programinfo.read(os.path.dirname(os.path.abspath(args.program)))
    CHART = geometry["chart"]
    for tool in ["orca", "Xvfb", "openbox", "xdotool", "dbus-send", "speech-dispatcher"]:
        if not shutil.which(tool):
            skip(f"{tool} is not installed (scripts/bootstrap.sh test installs it)")
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        skip("at-spi2-core's bus launcher is not installed")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        skip("no D-Bus session (run under dbus-run-session)")

    work = tempfile.mkdtemp(prefix="kelvara-orca-")
    return run_session(args.program, work)


def run_session(program, work):
    """Starts the program and Orca in a session of their own and runs the checks: 0 when all hold."""
    session = None
    checks = None
    try:
        session = Session(program, work)
        checks = Checks(session.speech)
        run(checks, session)
    except Failed as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        print(f"Orca's debug log and the processes' output are kept in {work}", file=sys.stderr)
        return 1
    finally:
        if session:
            session.end()
        if checks:
            for line in checks.report:
                print(line)
    if checks.failures:
        for failure in checks.failures:
            print(f"FAIL: {failure}", file=sys.stderr)
        print(f"Orca's debug log and the processes' output are kept in {work}", file=sys.stderr)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
