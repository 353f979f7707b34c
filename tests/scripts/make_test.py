#!/usr/bin/env python3
"""The Makefile's order and its background work, with every tool it calls replaced by a stand-in
that logs when it starts and ends: make -j runs the steps as plain make does, the background work
ends with its make and a failure names its log, make run builds only the program, and the settings
reach the make in the Debian 13 system, whose environment starts empty as sudo leaves it."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))

# Each stand-in logs "start NAME ARGS" and "end NAME ARGS" around a short pause, and fails, logging
# "failed NAME ARGS", when its command line contains the word $FAIL.
STAND_IN = r"""#!/bin/sh
name=$(basename "$0")
echo "start $name $*" >>"$LOG"
case " $* " in *" $FAIL "*) [ -n "$FAIL" ] && { echo "failed $name $*" >>"$LOG"; exit 1; } ;; esac
%s
sleep 0.2
echo "end $name $*" >>"$LOG"
"""
TOOLS = {
    'bin/cmake': 'case $1 in -S) [ "$3" = -B ] && mkdir -p "$4" && touch "$4/build.ninja" ;; esac',
    'bin/ctest': 'sleep "${CTEST_SECONDS:-0}"',
    'scripts/bootstrap.sh': '',
    'scripts/run.sh': '',
    'scripts/build-windows.sh': 'mkdir -p "$1"',
    # The real one enters the system through sudo, with an environment of its own.
    'scripts/debian13.sh': 'if [ "$1" = --prepare ]; then echo "$(cut -d" " -f19 /proc/$$/stat) $(ionice -p $$)" >"$PRIORITY"\n'
                           'sleep 0.5; echo "end $name $*" >>"$LOG"; exit 0; fi\n'
                           'echo "end $name $*" >>"$LOG"\n'
                           'exec env -i PATH="$PATH" HOME="$HOME" LOG="$LOG" FAIL="$FAIL" SYSTEM="$SYSTEM" QT_PID="$QT_PID" QT_SECONDS="$QT_SECONDS" QT_FAILS="$QT_FAILS" "$@"',
    'scripts/build-qt-windows.sh': 'echo $$ >"$QT_PID"; sleep "$QT_SECONDS"; [ -z "$QT_FAILS" ] || exit 1',
}
BACKGROUND = ('build-qt-windows.sh', 'scripts/build-qt-windows.sh', '--prepare')


class Makefile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        shutil.copy(os.path.join(ROOT, 'Makefile'), self.dir)
        os.makedirs(os.path.join(self.dir, 'scripts'))
        os.makedirs(os.path.join(self.dir, 'bin'))
        shutil.copy(os.path.join(ROOT, 'scripts', 'background.sh'), os.path.join(self.dir, 'scripts'))
        # Not stand-ins: they log nothing.
        for path, body in (('scripts/system.sh', 'echo "$SYSTEM"'),
                           ('bin/sudo', 'while [ "${1#-}" != "$1" ]; do shift; done\n[ $# -eq 0 ] || exec "$@"')):
            with open(os.path.join(self.dir, path), 'w') as f:
                f.write('#!/bin/sh\n' + body + '\n')
            os.chmod(os.path.join(self.dir, path), 0o755)
        for path, body in TOOLS.items():
            with open(os.path.join(self.dir, path), 'w') as f:
                f.write(STAND_IN % body)
            os.chmod(os.path.join(self.dir, path), 0o755)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def env(self, system='debian12', fail='', qt_seconds='0.5', qt_fails='', ctest_seconds='0', fresh=True):
        log = os.path.join(self.dir, 'log')
        if fresh:
            for build in ('build', 'build-asan', 'build-debian13'):
                shutil.rmtree(os.path.join(self.dir, build), ignore_errors=True)
            for old in (log, os.path.join(self.dir, 'qt.pid')):
                if os.path.exists(old):
                    os.remove(old)
        # Nothing from the make that runs this test (its BUILD, JOBS, MAKEFLAGS) reaches this one.
        env = {k: os.environ[k] for k in ('HOME', 'LANG', 'TMPDIR') if k in os.environ}
        env.update(PATH=os.path.join(self.dir, 'bin') + ':' + os.environ['PATH'], LOG=log, FAIL=fail, SYSTEM=system,
                   QT_PID=os.path.join(self.dir, 'qt.pid'), QT_SECONDS=qt_seconds, QT_FAILS=qt_fails,
                   PRIORITY=os.path.join(self.dir, 'priority'), CTEST_SECONDS=ctest_seconds)
        return env

    def make(self, *args, **settings):
        env = self.env(**settings)
        # The pipes close once make and all it left behind have ended.
        result = subprocess.run(['make', '--no-print-directory'] + list(args), cwd=self.dir, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        with open(env['LOG']) as f:
            result.log = f.read().splitlines()
        return result

    def start_make(self, *args, **settings):
        """make in a process group of its own, as a shell starts it on a terminal; its Qt build has begun
        when this returns."""
        make = subprocess.Popen(['make', '--no-print-directory'] + list(args), cwd=self.dir, env=self.env(**settings),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        self.addCleanup(make.wait, 60)
        qt = os.path.join(self.dir, 'qt.pid')
        deadline = time.monotonic() + 30
        while not (os.path.exists(qt) and os.path.getsize(qt)) and time.monotonic() < deadline:
            time.sleep(0.1)
        with open(qt) as f:
            return make, int(f.read())

    @staticmethod
    def group_ends(group, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                os.killpg(group, 0)
            except ProcessLookupError:
                return True
            time.sleep(0.2)
        return False

    @staticmethod
    def ends(pid, seconds=20):
        deadline = time.monotonic() + seconds
        while os.path.exists('/proc/%d' % pid) and time.monotonic() < deadline:
            time.sleep(0.2)
        return not os.path.exists('/proc/%d' % pid)

    @staticmethod
    def foreground(log):
        """What make itself ran, in order: the background work (Qt, the system's preparation) left out."""
        return [line for line in log if not any(word in line.split(' ') for word in BACKGROUND)]

    def assert_one_at_a_time(self, log):
        running = None
        for line in self.foreground(log):
            word, step = line.split(' ', 1)
            if word == 'start':
                self.assertIsNone(running, 'started while %s ran: %s' % (running, step))
                running = step
            else:
                self.assertEqual(step, running)
                running = None

    def test_parallel_make_keeps_the_order(self):
        for system in ('debian12', 'debian'):
            for target in ('test', 'run'):
                with self.subTest(system=system, target=target):
                    serial = self.make(target, system=system)
                    self.assertEqual(serial.returncode, 0, serial.stderr)
                    parallel = self.make('-j8', target, system=system)
                    self.assertEqual(parallel.returncode, 0, parallel.stderr)
                    self.assertEqual(self.foreground(parallel.log), self.foreground(serial.log))
                    self.assert_one_at_a_time(parallel.log)
                    self.assertTrue(self.foreground(parallel.log)[0].startswith('start bootstrap.sh'))

    def test_run_builds_the_program_only(self):
        result = self.make('-j8', 'run', 'JOBS=3')
        self.assertEqual(result.returncode, 0, result.stderr)
        builds = [s for s in self.foreground(result.log) if s.startswith('start cmake --build')]
        self.assertEqual(builds, ['start cmake --build build -j 3 --target kelvara'])
        self.assertEqual([s for s in result.log if s.startswith('start ctest') or 'bootstrap.sh test' in s], [])
        self.assertEqual(self.foreground(result.log)[-2:], ['start run.sh build', 'end run.sh build'])

    def test_settings_reach_the_debian13_system(self):
        result = self.make('test', 'JOBS=3', 'TEST_JOBS=2')
        self.assertEqual(result.returncode, 0, result.stderr)
        builds = [s for s in result.log if s.startswith('start cmake --build')]
        self.assertIn('start cmake --build build-debian13 -j 3', builds)
        self.assertTrue(all(' -j 3' in s for s in builds), builds)
        tests = [s for s in result.log if s.startswith('start ctest')]
        self.assertEqual(len(tests), 4, result.log)  # asan, native, native and Windows in the system
        self.assertEqual([s for s in tests if '-j 2' not in s], ['start ctest --output-on-failure -j 3'])

    def test_background_work_ends_with_make(self):
        started = time.monotonic()
        result = self.make('test', fail='build-asan', qt_seconds='60')
        self.assertNotEqual(result.returncode, 0)
        self.assertLess(time.monotonic() - started, 40)
        # The work's whole process group, whether or not its Qt build had begun on a busy machine.
        with open(os.path.join(self.dir, 'build', 'background.log.pid')) as f:
            work = int(f.read())
        self.assertTrue(self.group_ends(work), 'the background work outlived its make')
        self.assertIn('its log: build/background.log', result.stderr)

    def test_background_work_ends_when_its_terminal_does(self):
        # What the terminal sends make's process group on Ctrl+C, on closing, and what a kill of the
        # group sends.
        for sig in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                make, qt = self.start_make('test', qt_seconds='60', ctest_seconds='60')
                os.killpg(make.pid, sig)
                make.wait(30)
                self.assertTrue(self.ends(qt), 'the background work outlived its make')

    def test_background_work_is_of_the_lowest_priority(self):
        result = self.make('test')
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.dir, 'priority')) as f:
            nice, io = f.read().split(' ', 1)
        self.assertEqual(nice, '19')
        self.assertEqual(io.strip(), 'idle')

    def test_a_second_make_in_the_checkout_leaves_the_first_alone(self):
        first, qt = self.start_make('test', qt_seconds='60', ctest_seconds='60')
        with open(os.path.join(self.dir, 'build', 'background.log.pid')) as f:
            work = f.read()
        env = self.env(fresh=False)
        second = subprocess.run(['make', '--no-print-directory', 'debian13-and-qt-windows-in-background'], cwd=self.dir,
                                env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.assertNotEqual(second.returncode, 0)
        self.assertIn('another make in this folder is running', second.stderr)
        with open(os.path.join(self.dir, 'build', 'background.log.pid')) as f:
            self.assertEqual(f.read(), work)
        self.assertTrue(os.path.exists('/proc/%d' % qt))
        os.killpg(first.pid, signal.SIGTERM)
        first.wait(30)
        self.assertTrue(self.ends(qt))

    def test_background_failure_names_its_log(self):
        result = self.make('test', system='debian', qt_fails='1', qt_seconds='0')
        self.assertIn('making Qt for Windows failed (exit 1); its log: build/background.log', result.stderr)


if __name__ == '__main__':
    unittest.main()
