#!/usr/bin/env python3
"""The Windows program from the zip read over UI Automation under Wine, from outside its process, as
a Windows screen reader reads it (uia_reader.exe does the reading):

  uia_test.py --geometry PROGRAM-GEOMETRY --zip ZIP --reader UIA_READER.exe

Checks the main window, the period dialog and its message boxes against the table both platforms
share (tests/screenreader.py): each control's name, control type and description, its box inside
its window, its enabled and focusable state; a focus-changed event naming each control in the tab
order on every Tab; the new state read after keys on the scroll bar and a colour box and after the
mouse moves over the chart to another day; and the program still answering after each walk of the
tree. Exit status 77 means skipped (no Wine or no Xvfb here).
"""
import argparse
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..'))
sys.path.insert(0, here)
import programinfo  # noqa: E402
import screenreader  # noqa: E402
from screenreader import DIALOG, MAIN, UIA  # noqa: E402
from wine_gui_test import WINE, WINESERVER, Display, Failure, Prefix, cannot_run, log, wait_for  # noqa: E402

TITLE = None
CHART = None  # the chart's rectangle in the window at 96 dpi (left, top, width, height)
WAIT = 30  # seconds: the bound on every answer of the reader and on every wait for a state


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


def check_chart(checks, reader, hwnd, day, chart_box):
    """The mouse over the chart, day by day: the chart's description and its part under the mouse
    read the day's values."""
    origin = CHART[2] // 2
    for dx, shown in screenreader.MOUSE_DAYS:
        reader.ask('mouse %d %d' % (chart_box[0] + origin + dx, chart_box[1] + screenreader.MOUSE_ROW))
        expected = '%s: physical ' % day(shown)

        def read(elements):
            chart, parts = elements[0][1], [e for d, e in elements[1:] if d == 2]
            return ((chart['description'] or '').startswith(expected) and len(parts) == 1
                    and parts[0]['name'] == chart['description'] and (chart, parts[0]))
        chart, part = poll(reader, hwnd, 'Image1', 'the chart and its one part reading %r' % expected, read)
        checks.equal('chart part control type', part['type'], screenreader.ROLES['text'][UIA])
        checks.true('chart part box %r outside the chart %r' % (part['box'], chart['box']),
                    part['box'] and inside(part['box'], chart['box']))
        log('  mouse at chart column %+d: chart and its part read %r' % (dx, part['name']))
        answering(reader, hwnd)
    reader.ask('mouse 1 1')


def check_key_changes(reader, hwnd, focus, day):
    walked = set()
    for focused, press, read, description in screenreader.KEY_CHANGES:
        focus.tab_to(hwnd, focused)
        reader.ask('key ' + press)
        expected = screenreader.text(description, TITLE, day)
        # The whole tree, read while the program redraws the chart or changes a colour, must not
        # keep it from answering. A walk takes seconds under Wine: once per control is enough, and
        # later changes read the control alone.
        if read in walked:
            elements = lambda: reader.read(hwnd, read)[:1]  # noqa: E731
        else:
            walked.add(read)
            elements = lambda: [(d, e) for d, e in reader.tree(hwnd) if d == 1]  # noqa: E731
        e = wait_for('%s to read %r after %s' % (read, expected, press), lambda: [
            e for d, e in elements() if object_of(e) == read
            and screenreader.matches(expected, e['description'])], timeout=WAIT, interval=0.1)[0]
        log('  after %s on %s: %s describes %r' % (press, focused, read, e['description']))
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


def run(checks, prefix, exe, reader_exe):
    process = prefix.start([exe])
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
        check_chart(checks, reader, main, day, found['Image1']['box'])
        check_key_changes(reader, main, focus, day)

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

    folder = tempfile.mkdtemp(prefix='kelvara-uia-')
    display = Display()
    checks = Checks()
    try:
        prefix = Prefix(folder, display)
        with zipfile.ZipFile(args.zip) as z:
            z.extractall(prefix.unix_path('C:\\'))
            top = z.namelist()[0].split('/')[0]
        run(checks, prefix, 'C:\\%s\\kelvara.exe' % top, args.reader)
    except Failure as failure:
        checks.failures.append(str(failure))
    finally:
        subprocess.run([WINESERVER, '-k'], env=dict(os.environ, WINEPREFIX=os.path.join(folder, 'prefix')),
                       capture_output=True, timeout=60)
        display.close()
        shutil.rmtree(folder, ignore_errors=True)
    for failure in checks.failures:
        print('FAIL: %s' % failure)
    return 1 if checks.failures else 0


if __name__ == '__main__':
    sys.exit(main())
