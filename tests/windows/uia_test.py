#!/usr/bin/env python3
"""The Windows program from the zip read over UI Automation under Wine, from outside its process, as
a Windows screen reader reads it (uia_reader.exe does the reading):

  uia_test.py --geometry PROGRAM-GEOMETRY --zip ZIP --reader UIA_READER.exe

Checks the main window, the period dialog and its message boxes against the table both platforms
share (tests/screenreader.py): each control's name, control type and description, its box inside
its window, its enabled and focusable state; a focus-changed event naming each control in the tab
order on every Tab; what a screen reader is told after keys on the scroll bar and a colour box and
after the mouse moves over the chart to another day; and the program still answering after each
walk of the tree. Exit status 77 means skipped (no Wine or no Xvfb here).

A screen reader speaks a change only when an event tells it. Wine 10 passes a client focus and
selection events only; the program's other UIA events (property changes, notifications) reach
Wine's stubs, which log them with their values when WINEDEBUG has fixme+uiautomation. Each change
is checked by the one event in that log that carries its meaning, never by a property read after.
"""
import argparse
import json
import os
import queue
import re
import subprocess
import sys
import threading
import time
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..'))
sys.path.insert(0, here)
import programinfo  # noqa: E402
import screenreader  # noqa: E402
from screenreader import DIALOG, MAIN, UIA  # noqa: E402
from wineenv import WINE, Display, Failure, Prefix, cannot_run, end_session, log, session_folder, wait_for  # noqa: E402

TITLE = None
CHART = None  # the chart's rectangle in the window at 96 dpi (left, top, width, height)
WAIT = 30  # seconds: the bound on every answer of the reader and on every wait for a state


# UI Automation's id of the Value pattern's value: a colour box tells its colour by its change. (A
# scroll bar's change of its range value, 30047, tells the bare number.)
VALUE_PROPERTY = 30045


def wine_string(text):
    """A string as Wine's debug output writes a wide one, inside L"...": backslash escapes, and
    \\XXXX (four hex digits) for a character outside printable ASCII."""
    return re.sub(r'\\([0-9a-fA-F]{4}|.)', lambda m: {'n': '\n', 'r': '\r', 't': '\t'}.get(
        m.group(1), chr(int(m.group(1), 16)) if len(m.group(1)) == 4 else m.group(1)), text)


WINE_STRING = r'L"((?:[^"\\]|\\.)*)"'


def told(line):
    """What a line of Wine's log says the program told UI Automation: ('notification', text) or
    ('property', id, new value as text), or None for any other line."""
    if 'UiaRaiseNotificationEvent' in line:
        found = re.search(WINE_STRING, line)
        return ('notification', wine_string(found.group(1))) if found else None
    found = re.search(r'UiaRaiseAutomationPropertyChangedEvent\s*\(\s*[^,]*,\s*(\d+),(.*)\)', line)
    if found:
        # The old value, then the new one: {VT_BSTR: L"Blue"}, {VT_R8: 1.000000} ...
        values = re.findall(r'\{VT_\w+:\s*(%s|[^}]*)\}' % WINE_STRING, found.group(2))
        if values:
            new, text = values[-1]
            return ('property', int(found.group(1)), wine_string(text) if new.startswith('L"') else new.strip())
    return None


class Told:
    """What the program tells UI Automation, followed in Wine's log of the program as it is written:
    every event in the order told, and lines the parser did not know, for the test's log. The log is
    a file, not a pipe: Wine's own processes, started with the program, inherit its standard error
    and keep a pipe open after the program has ended."""

    def __init__(self, path):
        self.events = []
        self.unknown = []
        self.lock = threading.Lock()
        self.program_ended = threading.Event()
        self.ended = threading.Event()
        threading.Thread(target=self._follow, args=(path,), daemon=True).start()

    def _follow(self, path):
        with open(path, encoding='utf-8', errors='replace') as stream:
            line, draining = '', False
            while True:
                line += stream.readline()
                if line.endswith('\n'):
                    self._take(line)
                    line = ''
                    continue
                # At the end of what is written so far. Once the program has ended, one more pass
                # reads what it wrote before, and that is all.
                if draining:
                    break
                if self.program_ended.is_set():
                    draining = True
                    continue
                time.sleep(0.02)
            if line:
                self._take(line)
        self.ended.set()

    def _take(self, line):
        event = told(line)
        with self.lock:
            if event:
                self.events.append(event)
            elif 'uiautomation' in line and len(self.unknown) < 20:
                self.unknown.append(line.rstrip())

    def mark(self):
        """Where the events told from now on start."""
        with self.lock:
            return len(self.events)

    def since(self, start, end=None):
        with self.lock:
            return list(self.events[start:end])


def tellings(events, expected):
    """The events that tell the filled-in expected text: a notification or a value change that
    reads it."""
    return [e for e in events if (e[0] == 'notification' and screenreader.matches(expected, e[1]))
            or (e[0] == 'property' and e[1] == VALUE_PROPERTY and screenreader.matches(expected, e[2]))]


class Changes:
    """Each change of the table, from the key or the mouse that made it to the next: the event that
    tells it is awaited there, and checked once the program has ended, when every event it told is in
    the log: exactly one event tells each change, as the user must hear it once."""

    def __init__(self, told_events):
        self.told = told_events
        self.made = []  # (what, the filled-in text, where its events start)

    def make(self, what, expected, act):
        start = self.told.mark()
        act()
        self.made.append((what, expected, start))
        wait_for('an event telling %r after %s' % (expected, what),
                 lambda: tellings(self.told.since(start), expected), timeout=WAIT, interval=0.05)

    def check(self, checks):
        ends = [start for _, _, start in self.made[1:]] + [None]
        for (what, expected, start), end in zip(self.made, ends):
            events = self.told.since(start, end)
            telling = tellings(events, expected)
            checks.true('%s is told %d times, expected once: %r' % (what, len(telling), telling), len(telling) == 1)
            log('  %s: %s' % (what, '; '.join('%s %r' % (e[0], e[1:]) for e in events) or 'nothing told'))


class Reader:
    """uia_reader.exe running under Wine: commands go in, answers and events come out."""

    def __init__(self, prefix, exe):
        self.process = subprocess.Popen([WINE, exe], env=prefix.env(), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                        encoding='utf-8', bufsize=1)
        self.lines = queue.Queue()
        self.events = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            line = line.rstrip('\n')
            (self.events if line.startswith('event ') else self.lines).put(line)
        self.lines.put(None)

    def ask(self, command, timeout=WAIT):
        """The lines the reader answers, once it says ok; a Failure if it says otherwise or hangs."""
        self.process.stdin.write(command + '\n')
        self.process.stdin.flush()
        answer = []
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure('no answer to %r within %d s' % (command, timeout))
            if line is None:
                raise Failure('the reader ended during %r' % command)
            if line == 'ok':
                return answer
            if line.startswith('error '):
                raise Failure('%r: %s' % (command, line[6:]))
            answer.append(line)

    def windows(self):
        """[(hwnd, title)] of the visible top-level windows."""
        found = []
        for line in self.ask('windows'):
            _, hwnd, _, title = line.split(' ', 3)
            found.append((hwnd, json.loads(title)))
        return found

    def tree(self, hwnd):
        """Every element under the window: [(depth, properties)], depth first."""
        start = time.monotonic()
        elements = []
        for line in self.ask('tree ' + hwnd):
            _, depth, properties = line.split(' ', 2)
            elements.append((int(depth), json.loads(properties)))
        self.last_walk = time.monotonic() - start
        return elements

    def read(self, hwnd, name):
        """The window's control with that object name and what is under it: [(depth, properties)]."""
        return [(int(d), json.loads(e)) for _, d, e in (line.split(' ', 2) for line in self.ask('read %s %s' % (hwnd, name)))]

    def long_date(self, offset):
        return json.loads(self.ask('longdate %d' % offset)[0][len('date '):])

    def close(self):
        try:
            self.process.stdin.close()
            self.process.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()


def object_of(element):
    """The widget's object name: the last part of the automation id (Qt joins the parents' names)."""
    return (element.get('id') or '').rsplit('.', 1)[-1]


def top_level(reader, title, others=()):
    """The hwnd of a visible window with that title that is none of others."""
    def find():
        return [hwnd for hwnd, t in reader.windows() if t == title and hwnd not in others]
    return wait_for('a window titled %r' % title, find, timeout=WAIT)[0]


class Checks:
    def __init__(self):
        self.failures = []

    def true(self, what, condition):
        if not condition:
            self.failures.append(what)

    def equal(self, what, actual, expected):
        self.true('%s: %r, expected %r' % (what, actual, expected), actual == expected)


def inside(box, outer):
    x, y, w, h = box
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


def check_window(checks, reader, hwnd, window, day, unchecked=()):
    """The window's elements against the table, but for the descriptions of the controls in
    unchecked; returns {object name: element}."""
    elements = reader.tree(hwnd)
    root = elements[0][1]
    log('%s: %d elements, walked in %.2f s' % (window.object, len(elements), reader.last_walk))
    for depth, e in elements:
        log('  %s%s | %s | %r | %r' % ('  ' * depth, object_of(e) or '-', e['type'], e['name'], e['description']))
    checks.equal('%s control type' % window.object, root['type'], screenreader.ROLES[window.role][UIA])
    checks.equal('%s name' % window.object, root['name'], screenreader.text(window.name, TITLE, day))
    found = {}
    for depth, e in elements[1:]:
        if depth == 1:
            found.setdefault(object_of(e), e)
    for c in window.controls:
        e = found.get(c.object)
        if e is None:
            checks.true('%s.%s is not in the UIA tree' % (window.object, c.object), False)
            continue
        what = '%s.%s' % (window.object, c.object)
        checks.equal(what + ' control type', e['type'], screenreader.ROLES[c.role][UIA])
        checks.equal(what + ' name', e['name'], screenreader.text(c.name, TITLE, day))
        expected = None if c.object in unchecked else screenreader.text(c.description, TITLE, day)
        checks.true('%s description %r, expected %r' % (what, e['description'], expected),
                    screenreader.matches(expected, e['description']))
        checks.equal(what + ' enabled', e['enabled'], True)
        checks.equal(what + ' focusable', e['focusable'], c.tab is not None)
        checks.true('%s box %r outside its window %r' % (what, e['box'], root['box']),
                    e['box'] and inside(e['box'], root['box']))
    return found


def answering(reader, hwnd):
    reader.ask('answer ' + hwnd)


def event_element(line):
    """The element of an event line of the reader: "event focus {...}"."""
    return json.loads(line.split(' ', 2)[2])


class Focus:
    """The focus-changed events, and where the last one put the focus."""

    def __init__(self, reader):
        self.reader = reader
        self.current = None

    def expect(self, what, name):
        """Waits for a focus-changed event naming the control name, passing over events for others:
        a Tab that goes elsewhere fails here when the event never comes."""
        deadline = time.monotonic() + WAIT
        while True:
            try:
                line = self.reader.events.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure('no focus-changed event for %s %s (the last went to %s)' % (name, what, self.current))
            e = event_element(line)
            self.current = object_of(e)
            if self.current == name:
                return e

    def drain(self):
        while True:
            try:
                line = self.reader.events.get(timeout=0.5)
            except queue.Empty:
                return
            self.current = object_of(event_element(line))

    def tab_to(self, hwnd, name, limit=20):
        """Presses Tab until the control name in the window has the focus. This only brings the
        focus there (walk_tab_order checks the events): where no event comes within a few seconds,
        as Wine under load sometimes has it, the window's tree says where the focus is."""
        self.drain()
        for _ in range(limit):
            if self.current == name:
                return
            self.reader.ask('key Tab')
            try:
                line = self.reader.events.get(timeout=5)
                self.current = object_of(event_element(line))
            except queue.Empty:
                focused = [object_of(e) for d, e in self.reader.tree(hwnd) if d == 1 and e['focused']]
                log('  no focus-changed event within 5 s of Tab from %s; the tree has the focus on %s' %
                    (self.current, focused or 'nothing'))
                self.current = focused[0] if focused else None
                self.drain()  # an event that comes late says the same
        raise Failure('Tab never brought the focus to %s' % name)


def walk_tab_order(checks, reader, focus, hwnd, window):
    """Tab once round the window: each focus-changed event names the next control of the table."""
    order = [c.object for c in screenreader.controls_in_tab_order(window)]
    focus.tab_to(hwnd, order[0])
    for name in order[1:] + order[:1]:
        reader.ask('key Tab')
        e = focus.expect('after Tab in %s' % window.object, name)
        checks.equal('%s.%s focused per its own element' % (window.object, name), e['focused'], True)
    log('%s: Tab moved the focus along %s and back to %s, one focus-changed event each' %
        (window.object, ' > '.join(order), order[0]))


def poll(reader, hwnd, name, what, condition):
    """Reads the window's control with that object name until condition(its elements) gives a true
    value."""
    return wait_for(what, lambda: condition(reader.read(hwnd, name)), timeout=WAIT, interval=0.1)


def check_chart(checks, reader, hwnd, day, chart_box, changes):
    """The mouse over the chart, day by day: each new day is told with its values, and the chart's
    part under the mouse reads them for a reader that walks the tree."""
    origin = CHART[2] // 2
    for dx, shown in screenreader.MOUSE_DAYS:
        expected = '%s: physical ' % day(shown)
        point = (chart_box[0] + origin + dx, chart_box[1] + screenreader.MOUSE_ROW)
        changes.make('the mouse at chart column %+d' % dx, screenreader.Starts(expected),
                     lambda: reader.ask('mouse %d %d' % point))

        def read(elements):
            chart, parts = elements[0][1], [e for d, e in elements[1:] if d == 2]
            return ((chart['description'] or '').startswith(expected) and len(parts) == 1
                    and parts[0]['name'] == chart['description'] and (chart, parts[0]))
        chart, part = poll(reader, hwnd, 'Image1', 'the chart and its one part reading %r' % expected, read)
        checks.equal('chart part control type', part['type'], screenreader.ROLES['text'][UIA])
        checks.true('chart part box %r outside the chart %r' % (part['box'], chart['box']),
                    part['box'] and inside(part['box'], chart['box']))
        log('  mouse at chart column %+d: told, and the chart and its part read %r' % (dx, part['name']))
        answering(reader, hwnd)
    reader.ask('mouse 1 1')


def check_key_changes(checks, reader, hwnd, focus, day, changes):
    walked = set()
    for focused, press, read, description in screenreader.KEY_CHANGES:
        focus.tab_to(hwnd, focused)
        expected = screenreader.text(description, TITLE, day)
        changes.make('%s on %s' % (press, focused), expected, lambda: reader.ask('key ' + press))
        # Told: the control reads the same for a reader that asks. The whole tree, read while the
        # program redraws the chart or changes a colour, must not keep it from answering. A walk
        # takes seconds under Wine: once per control is enough, and later changes read the control
        # alone.
        if read in walked:
            elements = reader.read(hwnd, read)[:1]
        else:
            walked.add(read)
            elements = [(d, e) for d, e in reader.tree(hwnd) if d == 1]
        e = [e for d, e in elements if object_of(e) == read][0]
        checks.true('%s describes %r after %s, expected %r' % (read, e['description'], press, expected),
                    screenreader.matches(expected, e['description']))
        answering(reader, hwnd)


def check_messages(checks, reader, main, dialog, focus):
    """The period dialog's two message boxes: each a window whose element reads its text."""
    focus.tab_to(dialog, 'MaskEdit1')
    for press in ('End', 'BackSpace'):
        reader.ask('key ' + press)
    # Return presses OK, which cannot read the field; Tab out of the field is refused.
    for (what, message), press in zip(screenreader.MESSAGES, ('Return', 'Tab')):
        reader.ask('key ' + press)
        box = top_level(reader, TITLE, others=(main, dialog))
        reader.ask('focusevents ' + box)
        tree = wait_for('the %s to read %r' % (what, message), lambda: [
            t for t in [reader.tree(box)] if any(message in (e['name'], e['description']) for _, e in t)],
            timeout=WAIT, interval=0.1)[0]
        checks.equal('%s control type' % what, tree[0][1]['type'], screenreader.ROLES['dialog'][UIA])
        log('%s: a window named %r with an element reading %r' % (what, tree[0][1]['name'], message))
        reader.ask('key Return')
        wait_for('the %s to close' % what, lambda: box not in [h for h, _ in reader.windows()], timeout=WAIT)
    # Escape puts the text back, a second one cancels the dialog.
    reader.ask('key Escape')
    reader.ask('key Escape')
    wait_for('the dialog to close', lambda: dialog not in [h for h, _ in reader.windows()], timeout=WAIT)


def run(checks, prefix, exe, reader_exe, wine_log):
    with open(wine_log, 'w') as stderr:
        process = subprocess.Popen([WINE, exe], env=dict(prefix.env(), WINEDEBUG='-all,fixme+uiautomation'),
                                   stdout=subprocess.DEVNULL, stderr=stderr)
    told_events = Told(wine_log)
    changes = Changes(told_events)
    reader = Reader(prefix, reader_exe)
    try:
        main = top_level(reader, TITLE)
        day = reader.long_date
        found = check_window(checks, reader, main, MAIN, day)
        answering(reader, main)
        reader.ask('focusevents ' + main)
        reader.ask('foreground ' + main)
        focus = Focus(reader)
        walk_tab_order(checks, reader, focus, main, MAIN)
        check_chart(checks, reader, main, day, found['Image1']['box'], changes)
        check_key_changes(checks, reader, main, focus, day, changes)

        focus.tab_to(main, 'Button1')
        reader.ask('key space')
        dialog = top_level(reader, DIALOG.name)
        reader.ask('focusevents ' + dialog)
        check_window(checks, reader, dialog, DIALOG, day)
        answering(reader, dialog)
        # The main window's tree read while its modal dialog is open.
        reader.tree(main)
        answering(reader, main)
        answering(reader, dialog)
        walk_tab_order(checks, reader, focus, dialog, DIALOG)
        check_messages(checks, reader, main, dialog, focus)

        # The whole tree again after all that, and the program still answering; the chart still
        # describes the last day the mouse was over.
        check_window(checks, reader, main, MAIN, day, unchecked=('Image1',))
        answering(reader, main)
        focus.tab_to(main, 'BitBtn1')
        reader.ask('key space')
        process.wait(timeout=WAIT)
        checks.equal('exit code after Quit', process.returncode, 0)
        # Every event the program told is in the log once it has ended.
        told_events.program_ended.set()
        checks.true('Wine\'s log was not read to its end', told_events.ended.wait(WAIT))
        log('What the program told UI Automation, change by change:')
        changes.check(checks)
        for line in told_events.unknown:
            log('  (a UIA line not read: %s)' % line)
    finally:
        reader.close()
        if process.poll() is None:
            process.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--geometry', required=True)
    parser.add_argument('--zip', required=True)
    parser.add_argument('--reader', required=True)
    args = parser.parse_args()
    global TITLE, CHART
    TITLE, rows = programinfo.read(os.path.dirname(args.geometry))
    CHART = rows['chart']
    refused = cannot_run(('Xvfb',), (args.zip, args.reader))
    if refused is not None:
        return refused

    folder = session_folder('kelvara-uia')
    display = Display()
    checks = Checks()
    try:
        prefix = Prefix(folder, display)
        with zipfile.ZipFile(args.zip) as z:
            z.extractall(prefix.unix_path('C:\\'))
            top = z.namelist()[0].split('/')[0]
        run(checks, prefix, 'C:\\%s\\kelvara.exe' % top, args.reader, os.path.join(folder, 'wine.log'))
    except Failure as failure:
        checks.failures.append(str(failure))
    finally:
        end_session(folder, display)
    for failure in checks.failures:
        print('FAIL: %s' % failure)
    return 1 if checks.failures else 0


if __name__ == '__main__':
    sys.exit(main())
