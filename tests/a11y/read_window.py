#!/usr/bin/python3
"""Starts the program on the X display of its environment and reads its window from outside
through the accessibility bus, as a screen reader does: the role, name and value of every control,
the status bar's panels after the mouse moves over the chart, the focus along the tab order with
the Tab key, the period dialog and its message boxes. Compares screenshots of each focusable
control with and without the focus. Names, roles, descriptions and the tab order are those of the
table the Windows test checks too (tests/screenreader.py).

Runs inside a D-Bus session (dbus-run-session) and on a private X server (scripts/with-xvfb.sh).
Exits with 77 when the accessibility bus cannot start there."""

import argparse
import datetime
import math
import os
import subprocess
import sys
import tempfile
import time

# The window's title and the chart's rectangle in it (left, top, width, height at 96 dpi), read from
# the program's build folder by main().
TITLE = None
CHART = None


# The program could not start at all (e.g. the virtual display went away under it): the runner
# tries once more on a new display.
NOT_STARTED = 75


def fail(message, code=1):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(code)


sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", folder) for folder in ("", "support")]
import atspibus  # noqa: E402
from atspibus import children, describe, has_state, key, labelled_by, text_of, value_of, wait_for, xdotool  # noqa: E402

atspibus.require()

import pyatspi  # noqa: E402  (needs the bus that was just checked)
import gi  # noqa: E402

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

import programinfo  # noqa: E402
import screenreader  # noqa: E402
from screenreader import DIALOG, MAIN  # noqa: E402


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


class TopLevel:
    """An X window of the program, and the screen's pixels of its controls: the bus gives places in
    logical pixels, which the scale factor turns into the screen's."""

    def __init__(self, title, scale):
        found = atspibus.window_ids(title)
        if not found:
            fail(f"no window {title!r} on the display")
        self.id = found[0]
        self.scale = scale

    def rect(self, node):
        x, y, w, h = extents(node)
        left, top = math.floor(x * self.scale), math.floor(y * self.scale)
        right, bottom = math.ceil((x + w) * self.scale), math.ceil((y + h) * self.scale)
        return left, top, right - left, bottom - top


class Program:
    def __init__(self, path, scale, locale="C"):
        self.home = tempfile.TemporaryDirectory()
        env = atspibus.program_environment(os.path.join(self.home.name, "config"), self.home.name, locale)
        if scale != 1:
            env["QT_SCALE_FACTOR"] = str(scale)
        self.process = subprocess.Popen([path], env=env)
        self.app = wait_for("the program on the accessibility bus", self.find_app, timeout=atspibus.START)

    def find_app(self):
        if self.process.poll() is not None:
            fail(f"the program ended early with exit code {self.process.returncode}", NOT_STARTED)
        return atspibus.find_app(self.process.pid)

    def window(self, role, name):
        def find():
            for node in children(self.app):
                if node.getRole() == role and node.name == name and has_state(node, pyatspi.STATE_SHOWING):
                    return node
            return None
        return wait_for(f"the window {name!r}", find)

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.home.cleanup()


def screenshot():
    """The whole screen as rows of RGB bytes, and the length of a row in pixels. Read in this
    process: a tool started per shot costs more than the settling time between shots."""
    root = Gdk.get_default_root_window()
    shot = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    if shot is None or shot.get_n_channels() != 3 or shot.get_rowstride() % 3:
        fail("the screen could not be read as rows of RGB pixels")
    return shot.get_pixels(), shot.get_rowstride() // 3


def differences(first, second, rect):
    """The positions inside rect, relative to its top-left corner, where two screenshots differ."""
    (a, width), (b, _) = first, second
    x, y, w, h = rect
    found = []
    for row in range(h):
        start = ((y + row) * width + x) * 3
        line_a, line_b = a[start:start + w * 3], b[start:start + w * 3]
        if line_a != line_b:
            found += [(column, row) for column in range(w)
                      if line_a[column * 3:column * 3 + 3] != line_b[column * 3:column * 3 + 3]]
    return found


def framed_sides(found, rect, band=3, share=0.3):
    """How many of the four sides of rect show the change along at least share of their length,
    within band pixels of the edge: 4 for a frame, fewer for a tint of a part."""
    _, _, w, h = rect
    sides = [set() for _ in range(4)]
    for column, row in found:
        if row < band:
            sides[0].add(column)
        if row >= h - band:
            sides[1].add(column)
        if column < band:
            sides[2].add(row)
        if column >= w - band:
            sides[3].add(row)
    lengths = [w, w, h, h]
    return sum(1 for side, length in zip(sides, lengths) if len(side) >= share * length)


class Checks:
    def __init__(self):
        self.failures = []
        self.table = []

    def equal(self, what, actual, expected):
        if actual != expected:
            self.failures.append(f"{what}: {actual!r}, expected {expected!r}")

    def true(self, what, condition):
        if not condition:
            self.failures.append(what)

    def finish(self):
        for line in self.table:
            print(line)
        for failure in self.failures:
            print(f"FAIL: {failure}", file=sys.stderr)
        return 1 if self.failures else 0


def find_control(parent, role, name):
    """A child of parent in that role (a role of the shared table), named so or labelled so (a
    colour box on Linux is named by its current colour and labelled by the caption above it)."""
    atspi_role = atspi_role_of(role)

    def find():
        for node in children(parent):
            if node.getRole() == atspi_role and (node.name == name or name in labelled_by(node)):
                return node
        return None
    return wait_for(f"the control {name!r} ({role})", find)


def atspi_role_of(role):
    """The AT-SPI role of a role of the shared table."""
    return getattr(pyatspi, screenreader.ROLES[role][screenreader.ATSPI])


def long_date(today):
    """The table's "{day:N}" as the program writes it in the C locale (Qt's long date format)."""
    def day(offset):
        d = today + datetime.timedelta(days=offset)
        return f"{d:%A}, {d.day} {d:%B %Y}"
    return day


def find_table_controls(parent, window):
    """The window's controls of the shared table, found by role and name: {object name: node}."""
    return {c.object: find_control(parent, c.role, c.name) for c in window.controls}


def check_descriptions(checks, controls, window, day):
    for c in window.controls:
        expected = screenreader.text(c.description, TITLE, day)
        checks.true(f"{c.object}'s description {controls[c.object].description!r}, expected {expected!r}",
                    screenreader.matches(expected, controls[c.object].description))


def focus_on(label, node):
    """Tab until node has the focus, going round the window at most once. Each Tab waits until the
    focus has moved to another of the window's controls, so that no press overtakes the one before."""
    def focused():
        return [n for n in children(node.parent) if has_state(n, pyatspi.STATE_FOCUSED)]
    for _ in range(len(MAIN.controls) + 1):
        if has_state(node, pyatspi.STATE_FOCUSED):
            return
        was = focused()
        key("Tab")
        wait_for(f"the focus to move on the way to {label}", lambda: focused() not in ([], was))
    if not has_state(node, pyatspi.STATE_FOCUSED):
        fail(f"Tab never brought the focus to {label}")


def check_key_changes(checks, controls, day):
    """Each change of the shared table reads its new state in the control's description."""
    for focused, press, read, description in screenreader.KEY_CHANGES:
        focus_on(focused, controls[focused])
        expected = screenreader.text(description, TITLE, day)
        node = controls[read]
        key(press)
        wait_for(f"{read}'s description {expected!r} after {press}",
                 lambda: screenreader.matches(expected, node.description))
        checks.table.append(f"  after {press} on {focused}: {read} describes {node.description!r}")


def settled_screenshots():
    """Three screenshots over more than half a caret blink (Qt's flash time is one second): a pixel
    that differs among them belongs to a blinking caret, not to a focus cue."""
    shots = []
    for i in range(3):
        if i:
            time.sleep(0.35)
        shots.append(screenshot())
    return shots


def walk_focus(checks, order):
    """Presses Tab along order, checking what is focused after each step; returns the screenshots
    of each step, taken once the focus had arrived."""
    shots = []
    for step, (label, node) in enumerate(order):
        if step > 0:
            key("Tab")
        wait_for(f"the focus on {label} after {step} Tab presses",
                 lambda: has_state(node, pyatspi.STATE_FOCUSED))
        others = [other for other, n in order if n is not node and has_state(n, pyatspi.STATE_FOCUSED)]
        checks.true(f"{label} and {others} focused at once", not others)
        shots.append(settled_screenshots())
    key("Tab")
    wait_for(f"the focus back on {order[0][0]} after a full round",
             lambda: has_state(order[0][1], pyatspi.STATE_FOCUSED))
    shots.append(settled_screenshots())
    return shots


def focus_cue(focused, unfocused, rect):
    """The pixels inside rect that show the focus: steady while the control has the focus, steady
    after it has left, and different between the two. A caret's blink is no cue."""
    blinking = set()
    for shots in (focused, unfocused):
        for other in shots[1:]:
            blinking.update(differences(shots[0], other, rect))
    return [p for p in differences(focused[0], unfocused[0], rect) if p not in blinking]


def check_focus_looks(checks, top, order, shots, framed):
    """Each control shows a focus cue; the controls in framed show it as a frame along all four
    sides, as the buttons do."""
    for step, (label, node) in enumerate(order):
        rect = top.rect(node)
        found = focus_cue(shots[step], shots[step + 1], rect)
        sides = framed_sides(found, rect)
        checks.table.append(f"  focus on {label}: {len(found)} pixels show the focus, along {sides} of 4 sides")
        checks.true(f"{label} shows no focus cue (a blinking caret is none)", found)
        if label in framed:
            checks.true(f"{label} shows no focus frame ({sides} of 4 sides)", sides == 4)


def run(checks, program, scale):
    window = program.window(atspi_role_of(MAIN.role), TITLE)
    checks.equal("main window's role", window.getRole(), atspi_role_of(MAIN.role))
    found = find_table_controls(window, MAIN)
    controls = {c.object: found[c.object] for c in screenreader.controls_in_tab_order(MAIN)}
    chart = found["Image1"]
    status = found["StatusBar1"]

    # What every control reads at start.
    checks.table.append(f"Form1 | {describe(window)}")
    for label, node in controls.items():
        checks.table.append(f"{label} | {describe(node)}")
    checks.equal("start date", text_of(controls["DateTimePicker1"]), "24 Apr 1988")
    for label in ["DateTimePicker1", "DateTimePicker2"]:
        checks.true(f"{label} offers a number for its date", "Value" not in controls[label].get_interfaces())
    today = datetime.datetime.strptime(text_of(controls["DateTimePicker2"]), "%d %b %Y").date()
    day = long_date(today)
    check_descriptions(checks, found, MAIN, day)
    for c in MAIN.controls:
        if c.role == "colour list":
            checks.equal(f"{c.object}'s name, its colour", controls[c.object].name, c.description)
    checks.equal("TrackBar1's value", value_of(controls["TrackBar1"]), (22, 2, 22))
    checks.equal("TrackBar2's value", value_of(controls["TrackBar2"]), (2, 2, 22))
    checks.equal("ScrollBar1's value", value_of(controls["ScrollBar1"]), (0, -100, 100))
    checks.table.append(f"Image1 | {describe(chart)} | description {chart.description!r}")
    panels = children(status)
    checks.table.append(f"StatusBar1 | {describe(status)}")
    for i, panel in enumerate(panels):
        checks.table.append(f"  panel {i} | {describe(panel)}")
    checks.equal("status bar panels at start", [p.name for p in panels], ["", "", "Mouse cursor at"])
    lefts = [extents(p)[0] for p in panels]
    checks.equal("status bar panels from left to right", lefts, sorted(lefts))

    # Tab moves the focus along the tab order; each control looks different while it has it.
    top = TopLevel(TITLE, scale)
    xdotool("windowfocus", "--sync", top.id)
    order = list(controls.items())
    shots = walk_focus(checks, order)
    check_focus_looks(checks, top, order, shots, ["TrackBar1", "TrackBar2", "ScrollBar1"])

    # The status bar follows the mouse over the chart and tells that its panels changed.
    renamed = []
    listener = lambda event: renamed.append(event.source)
    pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-name")
    cx, cy, _, _ = top.rect(chart)
    origin = CHART[2] // 2  # the centre column at the design size; one day is 6 pixels wide at start
    distances = {0: "0 days before", 2: "2 days after", -2: "1 days before"}
    for dx, shown in screenreader.MOUSE_DAYS:
        days = distances[shown]
        x, y = cx + origin + dx, cy + screenreader.MOUSE_ROW
        before = panels[0].name
        xdotool("mousemove", x, y)
        date = today + datetime.timedelta(days=shown)
        expected = [f"{origin + dx},{screenreader.MOUSE_ROW}", days, f"Mouse cursor at {date.day} {date:%b %Y}"]
        if scale == 1:
            wait_for(f"the read-out {expected}", lambda: [p.name for p in panels] == expected)
        else:
            # Scaled, the mouse lands on other image pixels; the read-out only has to follow it.
            wait_for(f"a read-out at ({x}, {y})",
                     lambda: panels[0].name != before and panels[0].name.count(",") == 1
                     and panels[1].name.endswith((" days before", " days after"))
                     and panels[2].name.startswith("Mouse cursor at "))
        if scale == 1:
            checks.true(f"chart's description {chart.description!r} reads the day under the mouse",
                        chart.description.startswith(f"{day(shown)}: physical ") and " sum " in chart.description)
        checks.table.append(f"  mouse at chart pixel ({origin + dx}, 100): panels {[p.name for p in panels]}, "
                            f"chart description {chart.description!r}")
    pyatspi.Registry.deregisterEventListener(listener, "object:property-change:accessible-name")
    for i, panel in enumerate(panels):
        checks.true(f"panel {i} sent no name change", any(source == panel for source in renamed))
    xdotool("mousemove", 1, 1)

    # The scroll bar's and a colour box's changes read in their descriptions; the focus then goes
    # round to the start date again.
    check_key_changes(checks, controls, day)
    focus_on("DateTimePicker1", controls["DateTimePicker1"])

    # A new date in a picker reaches a screen reader as its text changing. Up raises the day, the
    # field that has the cursor when Tab brings the focus in; Down puts it back.
    picker = controls["DateTimePicker1"]
    changed = []
    listener = lambda event: changed.append(event.source)
    pyatspi.Registry.registerEventListener(listener, "object:text-changed")
    for press, shown in [("Up", "25 Apr 1988"), ("Down", "24 Apr 1988")]:
        changed.clear()
        key(press)
        wait_for(f"the start date {shown} and its text-changed event",
                 lambda: text_of(picker) == shown and any(source == picker for source in changed))
    pyatspi.Registry.deregisterEventListener(listener, "object:text-changed")
    checks.table.append(f"  DateTimePicker1 after Up and Down: {text_of(picker)!r}")

    read_dialog(checks, program, window, top, day)

    # Quit, pressed the way a screen reader presses a button, ends the program normally.
    quit_button = controls["BitBtn1"]
    action = quit_button.queryAction()
    action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
    ended = wait_for("the program to end after Quit",
                     lambda: program.process.poll() is not None and [program.process.returncode])
    checks.equal("exit code after Quit", ended[0], 0)

def find_box(program, text):
    """A message box showing text, and the node that exposes the text."""
    def find():
        for node in children(program.app):
            if node.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and has_state(node, pyatspi.STATE_SHOWING):
                for part in [node] + children(node):
                    if text in (part.name, part.description):
                        return node, part
        return None
    return wait_for(f"a message box saying {text!r}", find)


def read_dialog(checks, program, main_window, top, day):
    # Shift+Tab from the first control goes back to "Change period values"; Space presses it.
    key("shift+Tab")
    button = find_control(main_window, "button", "Change period values")
    wait_for("the focus on Button1 after Shift+Tab", lambda: has_state(button, pyatspi.STATE_FOCUSED))
    key("space")
    dialog = program.window(atspi_role_of(DIALOG.role), DIALOG.name)
    checks.equal("dialog's role", dialog.getRole(), atspi_role_of(DIALOG.role))
    found = find_table_controls(dialog, DIALOG)
    check_descriptions(checks, found, DIALOG, day)
    controls = {c.object: found[c.object] for c in screenreader.controls_in_tab_order(DIALOG)}
    checks.table.append(f"Form2 | {describe(dialog)}")
    for label, node in controls.items():
        checks.table.append(f"Form2.{label} | {describe(node)}")
    for label, text in [("MaskEdit1", "23.6884"), ("MaskEdit2", "28.4261"), ("MaskEdit3", "33.1638")]:
        checks.equal(f"{label}'s text", text_of(controls[label]), text)
    order = list(controls.items())
    shots = walk_focus(checks, order)
    check_focus_looks(checks, TopLevel(DIALOG.name, top.scale), order, shots, [])

    # A field with an empty last position: Enter presses OK, which cannot read it.
    field = controls["MaskEdit1"]
    key("Tab")
    key("Tab")
    wait_for("the focus on MaskEdit1", lambda: has_state(field, pyatspi.STATE_FOCUSED))
    key("End")
    key("BackSpace")
    wait_for("the physical period 23.688_", lambda: text_of(field).startswith("23.688") and text_of(field) != "23.6884")
    key("Return")
    box, part = find_box(program, screenreader.MESSAGES[0][1])
    checks.table.append(f"plain message | {describe(box)} | text read from {describe(part)}")
    key("Return")
    wait_for("the plain message to close", lambda: not has_state(box, pyatspi.STATE_SHOWING))
    # Leaving the edited field with an empty position is refused with the error report.
    key("Tab")
    box, part = find_box(program, screenreader.MESSAGES[1][1])
    checks.table.append(f"error report | {describe(box)} | text read from {describe(part)}")
    key("Return")
    wait_for("the error report to close", lambda: not has_state(box, pyatspi.STATE_SHOWING))
    # Esc puts the text back, a second Esc presses Cancel.
    key("Escape")
    wait_for("the physical period back at 23.6884", lambda: text_of(field) == "23.6884")
    key("Escape")
    wait_for("the dialog to close", lambda: not has_state(dialog, pyatspi.STATE_SHOWING))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--scale", type=float, default=1)
    args = parser.parse_args()
    global TITLE, CHART
    TITLE, geometry = programinfo.read(os.path.dirname(os.path.abspath(args.program)))
    CHART = geometry["chart"]

    checks = Checks()
    program = None
    try:
        program = Program(args.program, args.scale)
        run(checks, program, args.scale)
    except atspibus.TimedOut as timeout:
        fail(str(timeout))
    finally:
        if program:
            program.end()
    sys.exit(checks.finish())


if __name__ == "__main__":
    main()
