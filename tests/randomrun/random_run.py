#!/usr/bin/python3
"""A random run: for a given time, throws a seeded random mix of keys, mouse clicks, drags, moves
and wheel turns at the running program (the main window, the period dialog, message boxes, the
colour dialog and the lists that drop down, whichever are open), and asks its accessibility
objects random questions over the bus: the tree, names, roles, states, children and indexes in and
out of range, text pieces at every boundary and offset around the text, character places, offsets
at points, carets and selections out of range, and values below, above and outside any range.

Fails when the program exits by itself, stops answering (no answer to a question within a few
seconds; checked every few seconds and at the end), reports anything through AddressSanitizer,
UndefinedBehaviorSanitizer or LeakSanitizer on its stderr, answers a question with an offset or a
value outside what it says it has, or leaves a settings file that is not whole after it is ended
through its Quit button. The settings file is read here by a parser of its own; the run then starts
the program once more on it, which must show no error, show the stored start date, and write the
same file again.

The seed is printed first; --seed repeats the run's choices (the program's timing can still make
a repeated run take another path). Runs inside a D-Bus session (dbus-run-session) and on a private
X server (scripts/with-xvfb.sh), with no window manager. Exits with 77 when the accessibility bus
cannot start there."""


import argparse
import collections
import datetime
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, ".."), os.path.join(HERE, "..", "support")]
import atspibus  # noqa: E402
import programinfo  # noqa: E402

if __name__ == "__main__":
    atspibus.require()

import pyatspi  # noqa: E402  (needs the bus that was just checked)
from atspibus import xdotool  # noqa: E402
from gi.repository import Atspi, GLib  # noqa: E402
from program import ANSWER, Failure, Program, box_text, exit_text, no_reply, thread_backtraces  # noqa: E402
from questions import Questions, walk  # noqa: E402
from settingsfile import SETTINGS_NAMES, check_settings, period_of, prepared_settings, start_date  # noqa: E402

HANG = 2  # questions unanswered in a row, ANSWER seconds each, before the program counts as hung
CHECK_EVERY = 3  # seconds between the checks that the program still answers
PATIENCE = 10  # seconds a dialog, box or list may stay open before the run dismisses it
EXIT_WAIT = 60  # seconds the program may take to end after Quit (LeakSanitizer scans at exit)
# The last steps printed with a failure.
SHOWN_STEPS = 40

TITLE = None
GEOMETRY = None

# (keys, weight): what a user's hands do on this program's controls and dialogs.
KEYS = [("Tab", 8), ("shift+Tab", 5), ("Left", 5), ("Right", 5), ("Up", 6), ("Down", 6), ("ctrl+Left", 2),
        ("ctrl+Right", 2), ("ctrl+Up", 1), ("ctrl+Down", 1), ("Home", 3), ("End", 3), ("Prior", 2), ("Next", 2),
        ("Delete", 3), ("BackSpace", 3), ("Escape", 2), ("Return", 3), ("space", 3), ("ctrl+a", 2)] + \
       [(str(d), 1.5) for d in range(10)]


class Run(Questions):
    """The random run over one or more starts of the program, all on one settings folder."""

    def __init__(self, rng, path, home, steps_file):
        self.rng = rng
        self.path = path
        self.home = home
        self.config = os.path.join(home, "config")
        self.steps = collections.deque(maxlen=SHOWN_STEPS)
        self.steps_file = steps_file
        self.milestones = []
        self.counts = collections.Counter()
        self.program = None
        self.nodes = []  # accessible objects found by the last walk
        self.walked_at = 0
        self.tops_seen = ()
        self.open_since = None  # when a window besides the main one was first seen open
        self.space_at = -math.inf  # when the last space press was sent
        self.space_clock = 0  # the same on the clock that stamps files
        self.windows_seen = collections.Counter()  # the top-level windows the walks found
        self.errors = collections.Counter()  # questions answered with an error, by its kind
        self.slowest = (0, "")  # the longest wait for an answer, and the question
        self.prepared = None
        self.sessions = 0
        self.main_corner = (0, 0)

    def step(self, text):
        self.steps.append(text)
        self.note(text)

    def milestone(self, text):
        """A step that the summary repeats."""
        self.step(text)
        self.milestones.append(text)

    def note(self, text):
        """Into the file of every step only."""
        if self.steps_file:
            self.steps_file.write(text + "\n")

    # Sessions: start, check at start, end through Quit, check the file.

    def start(self):
        self.sessions += 1
        self.milestone(f"start the program (session {self.sessions})")
        self.program = Program(self.path, TITLE, self.config, os.path.join(self.home, f"stderr-{self.sessions}.txt"))
        self.nodes, self.walked_at, self.open_since = [], 0, None
        self.main_corner = self.program.main_place()  # without a window manager it stays put
        xdotool("windowfocus", "--sync", self.program.xid)

    def shown_start_date(self):
        """The start picker's date, read as its text (day, month name, year)."""
        picker = self.program.start_picker
        text = picker.queryText().getText(0, -1)
        try:
            return datetime.datetime.strptime(text, "%d %b %Y").date(), text
        except ValueError:
            return None, text

    def end_through_quit(self):
        """Closes every other window with Escape (Enter or the box's own button when Escape does
        not), clicks Quit and waits for the program to end; the settings file must be whole."""
        program = self.program
        self.close_others(reason="before Quit")
        picker_focused = program.start_picker.getState().contains(pyatspi.STATE_FOCUSED)
        shown, text = self.shown_start_date()
        left, top = program.main_place()
        ql, qt, qw, qh = GEOMETRY["quit"]
        self.step("click Quit")
        xdotool("mousemove", left + ql + qw // 2, top + qt + qh // 2, "click", "1")
        self.wait_for_exit("after a click on Quit")
        data, values = check_settings(self.config, self.prepared)
        stored = start_date(struct.unpack("<d", values["start"])[0])
        periods = [period_of(struct.unpack("<d", values[name])[0]) for name in SETTINGS_NAMES[:3]]
        self.milestone(f"the settings file is whole: periods {periods}, start date {stored}")
        # A picker with the focus may still hold typing that the click on Quit committed.
        if not picker_focused and shown != stored:
            raise Failure(f"the start picker showed {text!r} before Quit, the settings file holds {stored}")
        return data, stored

    def wait_for_exit(self, when):
        process = self.program.process
        try:
            code = process.wait(EXIT_WAIT)
        except subprocess.TimeoutExpired:
            shown = [box_text(n) for n in self.program.top_levels()]
            stacks = thread_backtraces(process.pid)
            raise Failure(f"the program did not end within {EXIT_WAIT} s {when}; windows shown: {shown}\n{stacks}")
        self.program.stderr.close()
        self.program.check_stderr()
        if code != 0:
            raise Failure(f"the program ended with {exit_text(code)} {when}\n" + self.program.stderr_text()[-5000:])

    def read_back(self, data, stored):
        """The program started on the file it left: no message, the stored start date shown, and,
        ended through Quit untouched, the same file written again."""
        self.start()
        shown, text = self.shown_start_date()
        if shown != stored:
            raise Failure(f"started on the settings file, the start picker shows {text!r}, the file holds {stored}")
        again, _ = self.end_through_quit()
        if again != data:
            raise Failure("a start and a Quit without a change rewrote the settings file:\n"
                          f"--- before ---\n{data.decode('ascii', 'replace')}--- after ---\n"
                          f"{again.decode('ascii', 'replace')}---")

    # Liveness.

    def check_answers(self, doing):
        """The program is running, has reported nothing, and answers a question within ANSWER
        seconds (HANG tries)."""
        program = self.program
        program.check_alive(doing)
        program.check_stderr()
        for attempt in range(HANG):
            started = time.monotonic()
            try:
                Atspi.Component.get_extents(program.window, Atspi.CoordType.SCREEN)
                self.counts["liveness checks"] += 1
                return
            except GLib.Error as error:
                program.check_alive(doing)
                if not no_reply(error):
                    raise Failure(f"the main window's extents: {error}")
                self.step(f"  no answer within {time.monotonic() - started:.1f} s (try {attempt + 1})")
        program.check_alive(doing)
        raise Failure(f"the program answered no question within {HANG} x {ANSWER} s while {doing}\n"
                      + thread_backtraces(program.process.pid))

    # Input.

    def target_window(self):
        """A window to aim the mouse at: mostly the topmost (a modal dialog, a box, a list that
        dropped down), else any of the program's."""
        windows = self.program.x_windows()
        if not windows:
            return None
        return windows[-1] if self.rng.random() < 0.7 else self.rng.choice(windows)

    def point_in(self, window):
        """A random point of window, sometimes just off its edges, never over Quit (the run ends
        the program through Quit only at its end; a click that closes a list is passed on to what
        lies under it)."""
        _, left, top, width, height = window
        for _ in range(20):
            px = left + self.rng.randint(-4, width + 3)
            py = top + self.rng.randint(-4, height + 3)
            if not self.on_quit(px, py):
                return px, py
        return left + 1, top + 1

    def on_quit(self, px, py, margin=3):
        left, top = self.main_corner
        ql, qt, qw, qh = GEOMETRY["quit"]
        return left + ql - margin <= px < left + ql + qw + margin and top + qt - margin <= py < top + qt + qh + margin

    def mouse(self):
        window = self.target_window()
        if window is None:
            return
        rng = self.rng
        px, py = self.point_in(window)
        kind = rng.choices(["move", "click", "double", "right", "middle", "wheel", "drag"],
                           [20, 35, 5, 4, 2, 10, 24])[0]
        args = ["mousemove", px, py]
        if kind == "click":
            args += ["click", 1]
        elif kind == "double":
            args += ["click", "--repeat", 2, "--delay", 40, 1]
        elif kind == "right":
            args += ["click", 3]
        elif kind == "middle":
            args += ["click", 2]
        elif kind == "wheel":
            args += ["click", "--repeat", rng.randint(1, 5), "--delay", 10, rng.choice([4, 5, 6, 7])]
        elif kind == "drag":
            # Motions a little apart, as a hand makes them; the press is never on Quit, so the
            # release can be anywhere.
            args += ["mousedown", 1]
            _, left, top, width, height = window
            for _ in range(rng.randint(1, 6)):
                args += ["sleep", 0.02, "mousemove", left + rng.randint(-40, width + 40),
                         top + rng.randint(-40, height + 40)]
            args += ["sleep", 0.02, "mouseup", 1]
        self.step(f"mouse {kind} at ({px}, {py}) in window {window[0]:#x}: xdotool {' '.join(map(str, args))}")
        xdotool(*args)
        self.counts[f"mouse {kind}s"] += 1

    def keys(self):
        rng = self.rng
        names, weights = zip(*KEYS)
        pressed = rng.choices(names, weights, k=rng.choice([1, 1, 1, 2, 3, 4]))
        if "space" in pressed:
            # Space presses a focused button; on Quit it would end the run early.
            pressed = ["space"]
            try:
                if self.program.quit.getState().contains(pyatspi.STATE_FOCUSED):
                    pressed = ["Tab"]
            except GLib.Error:
                pass
        self.keep_focus()
        self.step(f"keys {' '.join(pressed)}")
        if pressed == ["space"]:
            self.space_at, self.space_clock = time.monotonic(), time.time()
        xdotool("key", "--clearmodifiers", "--delay", 15, *pressed)
        self.counts["keys"] += len(pressed)

    def open_periods(self):
        """A click on "Change period values" when no other window is open: the period dialog and
        the message boxes of its checks get their share of the run."""
        if len(self.program.x_windows()) > 1:
            return
        left, top = self.program.main_place()
        pl, pt, pw, ph = GEOMETRY["periods"]
        px, py = left + pl + pw // 2, top + pt + ph // 2
        self.step(f"mouse click on Change period values at ({px}, {py})")
        xdotool("mousemove", px, py, "click", 1)
        self.counts["clicks on Change period values"] += 1

    def over_chart(self):
        """The mouse to a random day of the chart and straight away questions to the part of the
        picture the chart exposes under it, which is replaced as the mouse moves."""
        left, top = self.program.main_place()
        cl, ct, cw, ch = GEOMETRY["chart"]
        px, py = left + cl + self.rng.randint(0, cw - 1), top + ct + self.rng.randint(0, ch - 1)
        self.step(f"mouse over the chart at ({px}, {py}), then questions to its part")
        xdotool("mousemove", px, py)
        self.counts["mouse moves over the chart"] += 1
        for _ in range(self.rng.randint(1, 4)):
            self.ask(self.program.chart)
            part = self.question("the chart's child 0", lambda: self.program.chart.getChildAtIndex(0))
            if part is not None:
                self.ask(part)

    def dismiss(self):
        """A window besides the main one open for PATIENCE seconds is closed."""
        windows = self.program.x_windows()
        if len(windows) <= 1:
            self.open_since = None
            return
        if self.open_since is None:
            self.open_since = time.monotonic()
        elif time.monotonic() - self.open_since > PATIENCE:
            self.close_others(reason=f"open for {PATIENCE} s")
            self.open_since = None

    def keep_focus(self):
        """Without a window manager, the keyboard focus can end up on no window of the program once
        one closes; the topmost gets it back."""
        windows = self.program.x_windows()
        focus = xdotool("getwindowfocus", check=False).strip()
        if windows and focus not in [str(w[0]) for w in windows]:
            self.step(f"the keyboard focus to window {windows[-1][0]:#x} (it was on {focus or 'none'})")
            xdotool("windowfocus", windows[-1][0], check=False)
            self.counts["keyboard focus given back"] += 1

    def close_others(self, reason):
        """Escape, then Enter, then the bus's press on an OK or Cancel, until only the main window
        is shown. A window that none of them closes fails the run."""
        program = self.program
        # Off every window, so that no tooltip stays up.
        xdotool("mousemove", 0, 0)
        for press in ["Escape", "Escape", "Escape", "Return", "Escape", "press", "press", "Escape"]:
            windows = program.x_windows()
            if len(windows) <= 1 and not [n for n in program.top_levels() if n != program.window]:
                return
            xdotool("windowfocus", windows[-1][0], check=False)
            self.step(f"close the other windows ({reason}): {press}")
            self.counts["dismissals"] += 1
            if press == "press":
                # Cancel first: the period dialog's OK may open a box of its own.
                self.question("a press on a button of the topmost window",
                              lambda: self.press_button(["Cancel", "Close", "OK"]))
            else:
                xdotool("key", "--clearmodifiers", press)
            deadline = time.monotonic() + 2
            while time.monotonic() < deadline and len(program.x_windows()) >= len(windows):
                atspibus.pump()
                program.check_alive(f"closing the other windows ({reason})")
                time.sleep(0.05)
        shown = [(n.getRoleName(), box_text(n)) for n in program.top_levels()]
        raise Failure(f"windows the run cannot close ({reason}): {shown}, X windows {program.x_windows()}")

    def press_button(self, names):
        """Presses, over the bus, the first of the named buttons that the topmost other window has."""
        tops = [top for top in self.program.top_levels() if top != self.program.window]
        if not tops:
            return
        buttons = {node.name: node for node in walk(tops[-1], 4) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON}
        for name in names:
            if name in buttons:
                action = buttons[name].queryAction()
                for i in range(action.nActions):
                    if action.getName(i) == "Press":
                        action.doAction(i)
                        return

    # Questions.


    def one_step(self):
        rng = self.rng
        kind = rng.choices(["keys", "mouse", "chart", "periods", "ask"], [30, 22, 6, 1.5, 42])[0]
        if kind == "keys":
            self.keys()
        elif kind == "periods":
            self.open_periods()
        elif kind == "mouse":
            self.mouse()
        elif kind == "chart":
            self.over_chart()
        else:
            self.refresh_nodes()
            for _ in range(rng.randint(1, 3)):
                self.ask(self.pick_node())
        atspibus.pump()

    def ended_through_quit(self):
        """A space press can reach Quit before the focus there shows on the bus: the program then
        ends normally, having written its settings since, and the file is checked as after the
        run's own Quit."""
        process = self.program.process
        if time.monotonic() - self.space_at > 15:
            return False
        try:
            code = process.wait(EXIT_WAIT)
        except subprocess.TimeoutExpired:
            return False
        path = os.path.join(self.config, "Kelvara", "reg.reg")
        if code != 0 or not os.path.exists(path) or os.stat(path).st_mtime < self.space_clock - 1:
            return False
        self.program.stderr.close()
        self.program.check_stderr()
        self.milestone("the program ended through Quit after a space press")
        self.counts["sessions ended by a space press on Quit"] += 1
        check_settings(self.config, self.prepared)
        return True

    def run(self, seconds):
        if self.rng.random() < 0.5:
            text, newline, foreign = prepared_settings(self.rng)
            os.makedirs(os.path.join(self.config, "Kelvara"))
            with open(os.path.join(self.config, "Kelvara", "reg.reg"), "w", newline="") as f:
                f.write(text)
            self.prepared = (text, newline, foreign)
            self.milestone("start on a prepared settings file")
        self.start()
        began = time.monotonic()
        checked = began
        while time.monotonic() - began < seconds:
            try:
                self.one_step()
            except Failure:
                if not self.ended_through_quit():
                    raise
                self.start()
                continue
            if self.program.process.poll() is not None:
                if not self.ended_through_quit():
                    self.program.check_stderr()
                    raise Failure(f"the program ended by itself ({exit_text(self.program.process.returncode)})")
                self.start()
                continue
            if time.monotonic() - checked > CHECK_EVERY:
                self.check_answers("running")
                self.dismiss()
                self.keep_focus()
                checked = time.monotonic()
        self.check_answers("at the end of the run")
        data, stored = self.end_through_quit()
        self.read_back(data, stored)



def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=180, help="how long to throw input (default 180)")
    parser.add_argument("--seed", type=int, help="repeats a run's choices (default: a new one)")
    parser.add_argument("--steps", help="writes every step to this file")
    args = parser.parse_args()
    global TITLE, GEOMETRY
    TITLE, GEOMETRY = programinfo.read(os.path.dirname(os.path.abspath(args.program)))
    seed = args.seed if args.seed is not None else int.from_bytes(os.urandom(4), "big")
    print(f"random run: seed {seed}, {args.seconds:g} s; repeat with --seed {seed}", flush=True)

    steps_file = open(args.steps, "w") if args.steps else None
    home = tempfile.TemporaryDirectory()
    run = Run(random.Random(seed), args.program, home.name, steps_file)
    began = time.monotonic()
    status = 0
    try:
        run.run(args.seconds)
    except Failure as failure:
        status = 1
        print(f"FAIL: {failure}", file=sys.stderr)
        print(f"The last steps (seed {seed}):", file=sys.stderr)
        for text in run.steps:
            print(f"  {text}", file=sys.stderr)
    finally:
        if run.program:
            run.program.kill()
        if steps_file:
            steps_file.close()
        counts = ", ".join(f"{n} {what}" for what, n in sorted(run.counts.items()))
        print(f"random run, seed {seed}: {time.monotonic() - began:.0f} s, {run.sessions} program starts; {counts}")
        for text in run.milestones:
            print(f"  {text}")
        seen = ", ".join(f"{what} {n}x" for what, n in run.windows_seen.most_common())
        print(f"  windows found by the tree walks: {seen}")
        errors = ", ".join(f"{what} {n}x" for what, n in run.errors.most_common())
        print(f"  questions answered with an error: {errors or 'none'}")
        print(f"  the slowest answer: {run.slowest[0]:.2f} s, to {run.slowest[1]}")
        if run.program and status == 0:
            warnings = collections.Counter(line for line in run.program.stderr_text().splitlines() if line.strip())
            for line, n in warnings.most_common(8):
                print(f"  the program's stderr, {n}x: {line[:160]}")
        home.cleanup()
    if status == 0:
        print("PASS")
    sys.exit(status)


if __name__ == "__main__":
    main()

