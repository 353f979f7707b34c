#!/usr/bin/env python3
"""The Makefile's order and its background work, with every tool it calls replaced by a stand-in
that logs when it starts and ends: make -j runs the steps as plain make does, the background work
ends with its make and a failure names its log, make run builds only the program, and the settings
reach the make in the Debian 13 system, whose environment starts empty as sudo leaves it."""
import os
import shutil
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
    'bin/ctest': '',
    'scripts/bootstrap.sh': '',
    'scripts/run.sh': '',
    'scripts/build-windows.sh': 'mkdir -p "$1"',
    # The real one enters the system through sudo, with an environment of its own.
    'scripts/debian13.sh': 'if [ "$1" = --prepare ]; then sleep 0.5; echo "end $name $*" >>"$LOG"; exit 0; fi\n'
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

    def make(self, *args, system='debian12', fail='', qt_seconds='0.5', qt_fails=''):
        for build in ('build', 'build-asan', 'build-debian13'):
            shutil.rmtree(os.path.join(self.dir, build), ignore_errors=True)
        log = os.path.join(self.dir, 'log')
        if os.path.exists(log):
            os.remove(log)
        # Nothing from the make that runs this test (its BUILD, JOBS, MAKEFLAGS) reaches this one.
        env = {k: os.environ[k] for k in ('HOME', 'LANG', 'TMPDIR') if k in os.environ}
        env.update(PATH=os.path.join(self.dir, 'bin') + ':' + os.environ['PATH'], LOG=log, FAIL=fail, SYSTEM=system,
                   QT_PID=os.path.join(self.dir, 'qt.pid'), QT_SECONDS=qt_seconds, QT_FAILS=qt_fails)
        # The pipes close once make and all it left behind have ended.
        result = subprocess.run(['make', '--no-print-directory'] + list(args), cwd=self.dir, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        with open(log) as f:
            result.log = f.read().splitlines()
        return result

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
        with open(os.path.join(self.dir, 'qt.pid')) as f:
            qt = int(f.read())
        self.assertFalse(os.path.exists('/proc/%d' % qt), 'the background work outlived its make')
        self.assertIn('its log: build/background.log', result.stderr)

    def test_background_failure_names_its_log(self):
        result = self.make('test', system='debian', qt_fails='1', qt_seconds='0')
        self.assertIn('making Qt for Windows failed (exit 1); its log: build/background.log', result.stderr)


if __name__ == '__main__':
    unittest.main()
