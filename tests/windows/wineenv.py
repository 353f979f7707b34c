"""The Wine environment the Windows tests run the program in: a private X display, a fresh Wine
prefix with the fonts Qt's dialogs expect, waiting on what they show, and the tools and files a test
needs, or the reason it is skipped."""
import os
import re
import shutil
import subprocess
import tempfile
import time

WINE = '/usr/lib/wine/wine64' if os.path.exists('/usr/lib/wine/wine64') else shutil.which('wine')
WINESERVER = '/usr/lib/wine/wineserver' if os.path.exists('/usr/lib/wine/wineserver') else 'wineserver'


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=60.0, interval=0.2):
    """Polls probe until it gives a true value, and returns it; Failure after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure('timed out waiting for ' + what)
        time.sleep(interval)


def log(message):
    print(message, flush=True)


class Display:
    """A private Xvfb at 96 dpi, as the program's layout is measured there."""

    def __init__(self):
        # The server picks a free display number and reports it, so parallel servers never collide.
        reader, writer = os.pipe()
        self.process = subprocess.Popen(
            ['Xvfb', '-displayfd', str(writer), '-screen', '0', '1280x1024x24', '-dpi', '96', '-nolisten', 'tcp'],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(writer,))
        os.close(writer)
        with os.fdopen(reader) as report:
            number = report.readline().strip()
        if not number.isdigit():
            self.process.kill()
            raise Failure('Xvfb did not start')
        self.name = ':' + number

    def env(self):
        return dict(os.environ, DISPLAY=self.name)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)

    def run(self, args, **kwargs):
        return subprocess.run(args, env=self.env(), capture_output=True, text=True, timeout=60, **kwargs)

    def windows(self, pattern):
        """(id, x, y, width, height) of each mapped window whose title matches."""
        found = self.run(['xdotool', 'search', '--onlyvisible', '--name', pattern])
        result = []
        for window in found.stdout.split():
            geometry = self.geometry(window)
            if geometry:
                result.append((window, *geometry))
        return result

    def geometry(self, window):
        """(x, y, width, height) of the window on the screen now, or None once it is gone."""
        info = self.run(['xwininfo', '-id', window]).stdout
        numbers = []
        for label in ('Absolute upper-left X', 'Absolute upper-left Y', 'Width', 'Height'):
            m = re.search(r'^\s*%s:\s*(-?\d+)' % label, info, re.M)
            if not m:
                return None
            numbers.append(int(m.group(1)))
        return tuple(numbers)

    def grab(self, x, y, width, height):
        shot = subprocess.run(['import', '-silent', '-window', 'root', '-crop', '%dx%d+%d+%d' % (width, height, x, y),
                               '+repage', '-depth', '8', 'rgb:-'], env=self.env(), capture_output=True, timeout=60)
        if shot.returncode != 0 or len(shot.stdout) != width * height * 3:
            raise Failure('screenshot failed: ' + shot.stderr.decode(errors='replace'))
        return shot.stdout

    def click(self, x, y):
        self.run(['xdotool', 'mousemove', '--sync', str(x), str(y), 'click', '1'])

    def key(self, window, key):
        self.run(['xdotool', 'key', '--window', window, key])

    def title(self, window):
        return self.run(['xdotool', 'getwindowname', window]).stdout.rstrip('\n')


class Prefix:
    """A fresh Wine prefix with the fonts Qt's dialogs expect."""

    def __init__(self, folder, display):
        self.path = os.path.join(folder, 'prefix')
        self.display = display
        start = time.monotonic()
        self.wine(['wineboot', '-u'], timeout=180)
        self.wait_idle()
        fonts = os.path.join(self.path, 'drive_c', 'windows', 'Fonts')
        os.makedirs(fonts, exist_ok=True)
        for name in os.listdir('/usr/share/wine/fonts'):
            if name.lower().startswith('tahoma'):
                shutil.copy(os.path.join('/usr/share/wine/fonts', name), fonts)
        log('Wine prefix made in %.1f s' % (time.monotonic() - start))

    def env(self):
        return dict(self.display.env(), WINEPREFIX=self.path, WINEDEBUG='-all', WINEDLLOVERRIDES='mscoree,mshtml=')

    def wine(self, args, timeout=60, check=True):
        done = subprocess.run([WINE] + args, env=self.env(), capture_output=True, text=True, timeout=timeout)
        if check and done.returncode != 0:
            raise Failure('wine %s: exit %d\n%s%s' % (' '.join(args), done.returncode, done.stdout, done.stderr))
        return done

    def start(self, args):
        return subprocess.Popen([WINE] + args, env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_idle(self):
        subprocess.run([WINESERVER, '-w'], env=self.env(), timeout=120)

    def unix_path(self, windows_path):
        assert windows_path[1:3] == ':\\'
        return os.path.join(self.path, 'drive_' + windows_path[0].lower(), *windows_path[3:].split('\\'))


def cannot_run(tools, files):
    """The exit status when a tool or a built file is missing, after saying which: 77 (skipped) for
    a tool, 1 for a file; None when all are there. A file given as None is not needed."""
    for tool in tools:
        if not shutil.which(tool):
            print('skipped: %s is not installed' % tool)
            return 77
    if not WINE:
        print('skipped: Wine is not installed')
        return 77
    for needed in files:
        if needed and not os.path.exists(needed):
            print('missing %s: run make windows first' % needed)
            return 1
    return None


def session_folder(name):
    """A fresh folder for one test's prefix and files."""
    return tempfile.mkdtemp(prefix=name + '-')


def end_session(folder, display):
    """Ends the Wine server of the prefix in folder (its desktop lives on the display), the display,
    and the folder."""
    subprocess.run([WINESERVER, '-k'], env=dict(os.environ, WINEPREFIX=os.path.join(folder, 'prefix')),
                   capture_output=True, timeout=60)
    display.close()
    shutil.rmtree(folder, ignore_errors=True)
