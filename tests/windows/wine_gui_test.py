#!/usr/bin/env python3
"""The Windows program as a user gets it, run under Wine on a virtual X display (tests/windows/wineenv.py).

  wine_gui_test.py program   --geometry PROGRAM-GEOMETRY --zip ZIP --native KELVARA
  wine_gui_test.py installer --geometry PROGRAM-GEOMETRY --setup SETUP.exe

PROGRAM-GEOMETRY is the build's program-geometry file: the window's design size and where the chart
and Quit lie in it.

`program` unpacks the zip into a fresh Wine prefix and checks the window, the first chart against
the native build's for the same date and settings, the values Quit writes into the registry, values
stored with `reg add`, and a value of the wrong type. `installer` installs silently, starts the
program from Program Files, and uninstalls silently, keeping the user's settings.

Exit status 77 means skipped (no Wine or no Xvfb here).
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, '..'), here]
import programinfo  # noqa: E402
from wineenv import WINESERVER, Display, Failure, Prefix, cannot_run, end_session, log, session_folder, wait_for  # noqa: E402

# Filled from the build's program-geometry file: the client area's size, the chart image's and the
# Quit button's rectangles inside it (left, top, width, height).
CLIENT = CHART = QUIT_BUTTON = PERIODS_BUTTON = None
TITLE = None  # the main window's title, from the build's program-title beside program-geometry
SETTINGS_KEY = r'HKCU\Kelvara\reg'
VALUE_NAMES = ('tf', 'te', 'ti', 'start')


class ProgramPrefix(Prefix):
    """A prefix with the program's settings key read and written as `reg` does it."""

    def settings(self):
        """The four values as `reg query` shows them: name -> (type, bytes), or None without the key."""
        done = self.wine(['reg', 'query', SETTINGS_KEY], check=False)
        if done.returncode != 0:
            return None
        values = {}
        for line in done.stdout.splitlines():
            fields = line.split()
            if len(fields) >= 2 and fields[0] in VALUE_NAMES:
                data = bytes.fromhex(fields[2]) if len(fields) > 2 and fields[1] == 'REG_BINARY' else None
                values[fields[0]] = (fields[1], data)
        return values

    def store(self, values):
        for name, data in values.items():
            if isinstance(data, bytes):
                args = ['/t', 'REG_BINARY', '/d', data.hex().upper()]
            else:
                args = ['/t', 'REG_DWORD', '/d', str(data)]
            self.wine(['reg', 'add', SETTINGS_KEY, '/v', name] + args + ['/f'])
        # The values reach the registry file only when the Wine server ends, a few seconds after its
        # last client; a program started meanwhile can meet a server still saving and ending.
        self.wait_idle()


def scaled(numbers, scale):
    return tuple(int(n * scale + 0.5) for n in numbers)


def main_window(display, pattern, scale=1):
    """The program's main window, once mapped at its size at that display scale."""
    windows = [w for w in display.windows(pattern) if (w[3], w[4]) == scaled(CLIENT, scale)]
    return windows[0] if windows else None


def chart_of(display, window, scale=1):
    left, top, width, height = scaled(CHART, scale)
    # The chart is drawn once at start-up, before the window is shown; the window may still be
    # placed and painted, so the chart counts once two grabs in a row, window and pixels, agree.
    last = [None]

    def settled():
        geometry = display.geometry(window[0])
        shot = geometry and display.grab(geometry[0] + left, geometry[1] + top, width, height)
        previous, last[0] = last[0], (geometry, shot)
        return shot if shot and previous == last[0] else None
    return wait_for('the chart to settle', settled, timeout=30, interval=0.5)


def quit_program(display, window, process, scale=1):
    x, y, _, _ = display.geometry(window[0]) or window[1:]
    qx, qy = scaled(QUIT_BUTTON, scale)
    display.click(x + qx, y + qy)
    try:
        process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        raise Failure('the program did not end after Quit')


def differing_pixels(a, b):
    return sum(1 for n in range(0, len(a), 3) if a[n:n + 3] != b[n:n + 3])


class NativeProgram:
    """The native build on the same display, with its settings file in a folder of its own."""

    def __init__(self, program, display, folder):
        self.program = program
        self.display = display
        self.config = os.path.join(folder, 'native-config')

    def write_settings(self, values):
        os.makedirs(os.path.join(self.config, 'Kelvara'), exist_ok=True)
        lines = ['REGEDIT4', '', r'[HKEY_CURRENT_USER\Kelvara\reg]']
        for name in VALUE_NAMES:
            if name in values:
                lines.append('"%s"=hex:%s' % (name, ','.join('%02x' % b for b in values[name])))
        with open(os.path.join(self.config, 'Kelvara', 'reg.reg'), 'w', newline='\r\n') as f:
            f.write('\n'.join(lines) + '\n')

    def settings(self):
        with open(os.path.join(self.config, 'Kelvara', 'reg.reg'), encoding='utf-8-sig') as f:
            text = f.read().replace('\\\r\n', '').replace('\\\n', '')
        values = {}
        for name, data in re.findall(r'^"(\w+)"=hex:([0-9a-fA-F, ]*)$', text, re.M):
            values[name] = bytes.fromhex(data.replace(',', '').replace(' ', ''))
        return values

    def run_and_grab(self, scale=1):
        """The first chart, and the values Quit writes, at that display scale."""
        env = dict(self.display.env(), XDG_CONFIG_HOME=self.config, QT_QPA_PLATFORM='xcb')
        if scale != 1:
            env['QT_SCALE_FACTOR'] = str(scale)
        process = subprocess.Popen([self.program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = wait_for('the native window', lambda: main_window(self.display, '^Kelvara', scale), timeout=60)
            chart = chart_of(self.display, window, scale)
            quit_program(self.display, window, process, scale)
        finally:
            if process.poll() is None:
                process.kill()
        return chart, self.settings()


def run_windows_program(prefix, display, exe, scale=1):
    """Starts exe, returns (chart, window, process) once its main window shows."""
    # Seen once in about ten runs, on two busy cores: the program runs, but no window of it
    # ever shows. It is said, and the program is started once more in the same prefix.
    for attempt in (1, 2):
        process = prefix.start([exe])
        try:
            window = wait_for('the Windows program\'s window', lambda: main_window(display, '^Kelvara', scale),
                              timeout=60 * attempt)
        except Failure as failure:
            found = (failure, 'running' if process.poll() is None else 'ended with %s' % process.returncode,
                     display.windows('^Kelvara'))
            if attempt == 2 or process.poll() is not None:
                raise Failure('%s (program %s; its windows: %r)' % found)
            log('%s (program %s; its windows: %r): starting it once more' % found)
            subprocess.run([WINESERVER, '-k'], env=prefix.env(), timeout=60)
            process.wait(timeout=60)
            continue
        return chart_of(display, window, scale), window, process


def check_titles(display, window):
    """The main window's and the period dialog's titles as the window system shows them."""
    if display.title(window[0]) != TITLE:
        raise Failure('main window titled %r, not %r' % (display.title(window[0]), TITLE))
    _, x, y, _, _ = window
    display.click(x + PERIODS_BUTTON[0], y + PERIODS_BUTTON[1])
    dialog = wait_for('the period dialog', lambda: display.windows('^Changing values'), timeout=60)[0]
    if display.title(dialog[0]) != 'Changing values':
        raise Failure('the period dialog is titled %r' % display.title(dialog[0]))
    display.key(dialog[0], 'Escape')
    wait_for('the period dialog to close', lambda: not display.windows('^Changing values'), timeout=30)
    log('titles: %r and %r, as the program sets them' % (TITLE, 'Changing values'))


def same_day(action):
    """Runs action twice if the calendar day changed while it ran: both builds draw today's chart."""
    for _ in range(2):
        day = time.strftime('%Y-%m-%d')
        result = action()
        if time.strftime('%Y-%m-%d') == day:
            return result
    raise Failure('the day changed twice during the test')


def test_program(args, folder, display):
    prefix = ProgramPrefix(folder, display)
    with zipfile.ZipFile(args.zip) as z:
        z.extractall(prefix.unix_path('C:\\'))
        top = z.namelist()[0].split('/')[0]
    exe = 'C:\\%s\\kelvara.exe' % top
    native = NativeProgram(args.native, display, folder)

    # First run: no settings anywhere.
    def first_run():
        linux_chart, linux_values = native.run_and_grab()
        chart, window, process = run_windows_program(prefix, display, exe)
        w, h = window[3], window[4]
        if (w, h) != CLIENT:
            raise Failure('client area %dx%d, not %dx%d' % (w, h, *CLIENT))
        check_titles(display, window)
        quit_program(display, window, process)
        return linux_chart, linux_values, chart
    linux_chart, linux_values, chart = same_day(first_run)
    if chart != linux_chart:
        raise Failure('first chart: %d pixels differ from the native build' % differing_pixels(chart, linux_chart))
    log('first chart: identical to the native build\'s (%d pixels)' % (CHART[2] * CHART[3]))

    stored = prefix.settings()
    expected = {name: ('REG_BINARY', linux_values[name]) for name in VALUE_NAMES}
    if stored != expected:
        raise Failure('Quit wrote %r, the native build %r' % (stored, expected))
    log('Quit wrote four REG_BINARY values, bit for bit the native build\'s: ' +
        ', '.join('%s=%s' % (n, stored[n][1].hex()) for n in VALUE_NAMES))

    # Values stored with reg add drive the next chart: other periods and another birth date.
    values = {'tf': struct.pack('<d', 6.2832 / 21.5), 'te': struct.pack('<d', 6.2832 / 30.25),
              'ti': struct.pack('<d', 6.2832 / 36.0), 'start': struct.pack('<d', 24986.25)}
    prefix.store(values)
    native.write_settings(values)

    def stored_run():
        linux_chart, _ = native.run_and_grab()
        chart, window, process = run_windows_program(prefix, display, exe)
        quit_program(display, window, process)
        return linux_chart, chart
    first_chart = chart
    linux_chart, chart = same_day(stored_run)
    if chart != linux_chart:
        raise Failure('chart from stored values: %d pixels differ (the first chart again: native %s, Windows %s)' %
                      (differing_pixels(chart, linux_chart), linux_chart == first_chart, chart == first_chart))
    if prefix.settings() != {n: ('REG_BINARY', values[n]) for n in VALUE_NAMES}:
        raise Failure('the stored values did not come back unchanged: %r' % prefix.settings())
    log('values stored with reg add: the same chart as the native build, and written back unchanged')

    # Windows at 150 % (144 dpi): the window and the chart at 1.5 times the size, drawn at device
    # pixels as the native build draws them at the same scale, and the same values stored.
    prefix.wine(['reg', 'add', r'HKCU\Control Panel\Desktop', '/v', 'LogPixels', '/t', 'REG_DWORD', '/d', '144',
                 '/f'])
    prefix.wait_idle()

    def scaled_run():
        linux_chart, linux_values = native.run_and_grab(1.5)
        chart, window, process = run_windows_program(prefix, display, exe, 1.5)
        quit_program(display, window, process, 1.5)
        return linux_chart, linux_values, chart
    linux_chart, linux_values, chart = same_day(scaled_run)
    if chart != linux_chart:
        raise Failure('chart at 144 dpi: %d pixels differ from the native build at 1.5' %
                      differing_pixels(chart, linux_chart))
    if prefix.settings() != {n: ('REG_BINARY', values[n]) for n in VALUE_NAMES} or \
            any(linux_values[n] != values[n] for n in VALUE_NAMES):
        raise Failure('at 144 dpi the stored values changed: %r' % prefix.settings())
    prefix.wine(['reg', 'add', r'HKCU\Control Panel\Desktop', '/v', 'LogPixels', '/t', 'REG_DWORD', '/d', '96',
                 '/f'])
    prefix.wait_idle()
    log('144 dpi: window %dx%d and chart %dx%d as the native build at 1.5, pixel for pixel; values unchanged' %
        (*scaled(CLIENT, 1.5), *scaled(CHART, 1.5)[2:]))

    # A value of the wrong type: its error box, then the window.
    prefix.store({'tf': 5})
    process = prefix.start([exe])
    try:
        box = wait_for('the error box', lambda: [w for w in display.windows('^Kelvara') if (w[3], w[4]) != CLIENT],
                       timeout=120)[0]
        if main_window(display, '^Kelvara'):
            raise Failure('the main window showed before the error box was closed')
        if display.title(box[0]) != TITLE:
            raise Failure('the error box is titled %r, not %r' % (display.title(box[0]), TITLE))
        display.key(box[0], 'Return')
        window = wait_for('the main window after the error box', lambda: main_window(display, '^Kelvara'), timeout=60)
        quit_program(display, window, process)
    finally:
        if process.poll() is None:
            process.kill()
    log('a value of the wrong type: its error box (%dx%d), then the window' % (box[3], box[4]))


def test_installer(args, folder, display):
    prefix = ProgramPrefix(folder, display)
    setup = os.path.join(folder, os.path.basename(args.setup))
    shutil.copy(args.setup, setup)
    start = time.monotonic()
    prefix.wine([setup, '/S'], timeout=180)
    prefix.wait_idle()
    installed = prefix.unix_path('C:\\Program Files\\Kelvara')
    for name in ('kelvara.exe', 'Qt6Widgets.dll', 'platforms/qwindows.dll', 'uninstall.exe'):
        if not os.path.exists(os.path.join(installed, name)):
            raise Failure('not installed: ' + name)
    uninstall_key = r'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvara'
    if 'uninstall.exe' not in prefix.wine(['reg', 'query', uninstall_key]).stdout:
        raise Failure('the uninstaller is not registered')
    shortcut = prefix.unix_path('C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Kelvara.lnk')
    if not os.path.exists(shortcut):
        raise Failure('no Start menu entry')
    log('silent install: %.1f s, program, uninstaller and Start menu entry in place' % (time.monotonic() - start))

    _, window, process = run_windows_program(prefix, display, 'C:\\Program Files\\Kelvara\\kelvara.exe')
    quit_program(display, window, process)
    settings = prefix.settings()
    if not settings or set(settings) != set(VALUE_NAMES):
        raise Failure('the installed program did not save its settings: %r' % settings)
    log('the installed program runs from Program Files and saves its settings')

    prefix.wine(['C:\\Program Files\\Kelvara\\uninstall.exe', '/S'], timeout=120)
    # The uninstaller runs a copy of itself from the temporary folder and returns at once.
    wait_for('the uninstaller to finish', lambda: not os.path.exists(os.path.join(installed, 'kelvara.exe'))
             and not os.path.exists(os.path.join(installed, 'uninstall.exe')), timeout=120)
    prefix.wait_idle()
    if os.path.exists(installed):
        raise Failure('left behind: %r' % [os.path.join(d, f) for d, _, fs in os.walk(installed) for f in fs])
    if prefix.wine(['reg', 'query', uninstall_key], check=False).returncode == 0:
        raise Failure('the uninstall entry is still registered')
    if os.path.exists(shortcut):
        raise Failure('the Start menu entry is still there')
    if prefix.settings() != settings:
        raise Failure('uninstalling changed the user\'s settings')
    log('silent uninstall: the program\'s files, folder, entry and shortcut are gone; the settings key is kept')


def read_geometry(path):
    global CLIENT, CHART, QUIT_BUTTON, PERIODS_BUTTON, TITLE
    TITLE, rows = programinfo.read(os.path.dirname(path))
    CLIENT = rows['client']
    CHART = rows['chart']
    left, top, width, height = rows['quit']
    QUIT_BUTTON = (left + width // 2, top + height // 2)
    left, top, width, height = rows['periods']
    PERIODS_BUTTON = (left + width // 2, top + height // 2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('what', choices=('program', 'installer'))
    parser.add_argument('--geometry', required=True)
    parser.add_argument('--zip')
    parser.add_argument('--native')
    parser.add_argument('--setup')
    args = parser.parse_args()
    read_geometry(args.geometry)
    refused = cannot_run(('Xvfb', 'xdotool', 'xwininfo', 'import'), (args.zip, args.native, args.setup))
    if refused is not None:
        return refused

    folder = session_folder('kelvara-wine')
    display = Display()
    try:
        (test_program if args.what == 'program' else test_installer)(args, folder, display)
    except Failure as failure:
        print('FAILED: %s' % failure)
        return 1
    finally:
        end_session(folder, display)
    return 0


if __name__ == '__main__':
    sys.exit(main())
