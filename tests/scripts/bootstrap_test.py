#!/usr/bin/env python3
"""scripts/bootstrap.sh against made-up machines: dpkg status files built from this machine's, apt
in simulation only (a stand-in apt-get adds -s to every call and fetches nothing), and a stand-in
sudo that keeps no variable of the caller's, as sudo does. Checked: on a desktop whose sound comes
from PipeWire nothing is removed, on one with PulseAudio's place free PulseAudio is taken, a package
that would remove one of the machine's stops the run before anything is installed, and debconf's
frontend and the proxies reach apt through sudo."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
STATUS = '/var/lib/dpkg/status'
APT_GET = shutil.which('apt-get')

# Each call is logged as a JSON line: its arguments and the variables that must pass through sudo.
APT_STAND_IN = r"""#!/bin/sh
python3 -c 'import json, os, sys; print(json.dumps({"args": sys.argv[1:], "env": {k: os.environ.get(k) for k in ("DEBIAN_FRONTEND", "http_proxy", "https_proxy", "APT_CONFIG")}}))' "$@" >>%(log)s
for a in "$@"; do [ "$a" = update ] && exit 0; done
exec %(apt)s -s -o Dir::State::status=%(status)s -o Debug::NoLocking=1 "$@"
"""
SUDO_STAND_IN = r"""#!/bin/sh
while [ "${1#-}" != "$1" ]; do shift; done
[ $# -eq 0 ] && exit 0
exec env -i PATH="%(bin)s:/usr/sbin:/usr/bin:/sbin:/bin" HOME=/root "$@"
"""


def stanzas(text):
    return [s for s in text.split('\n\n') if s.strip()]


def name(stanza):
    return re.match(r'Package: (\S+)', stanza).group(1)


def simulate(status, *packages):
    out = subprocess.run([APT_GET, '-s', '-q', '-o', 'Dir::State::status=' + status, '-o', 'Debug::NoLocking=1',
                          'install'] + list(packages), capture_output=True, text=True)
    return out


class Bootstrap(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        system = subprocess.run([os.path.join(ROOT, 'scripts', 'system.sh')], capture_output=True, text=True).stdout
        if not system.startswith('debian') or not APT_GET or not os.path.exists(STATUS):
            raise unittest.SkipTest('not a Debian system')
        with open(STATUS) as f:
            cls.machine = stanzas(f.read())
        installed = [s for s in cls.machine if re.search(r'^Status: install ok installed', s, re.M)]
        cls.machine = installed
        if simulate(STATUS, 'pipewire-audio').returncode != 0:
            raise unittest.SkipTest("apt has no package lists with pipewire-audio (apt-get update)")

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='bootstrap-test-')
        self.addCleanup(shutil.rmtree, self.dir)
        os.makedirs(os.path.join(self.dir, 'scripts'))
        for script in ('bootstrap.sh', 'system.sh', 'proxy.sh'):
            shutil.copy(os.path.join(ROOT, 'scripts', script), os.path.join(self.dir, 'scripts'))
        self.bin = os.path.join(self.dir, 'bin')
        self.admin = os.path.join(self.dir, 'dpkg')
        os.makedirs(self.bin)
        for sub in ('info', 'updates'):
            os.makedirs(os.path.join(self.admin, sub))
        self.log = os.path.join(self.dir, 'apt.log')
        status = os.path.join(self.admin, 'status')
        self.write('bin/apt-get', APT_STAND_IN % dict(log=self.log, apt=APT_GET, status=status))
        self.write('bin/dpkg-query', '#!/bin/sh\nexec /usr/bin/dpkg-query --admindir=%s "$@"\n' % self.admin)
        self.write('bin/sudo', SUDO_STAND_IN % dict(bin=self.bin))

    def write(self, path, text):
        with open(os.path.join(self.dir, path), 'w') as f:
            f.write(text)
        os.chmod(os.path.join(self.dir, path), 0o755)

    def make_status(self, without=(), install=(), extra=''):
        """This machine's dpkg status without the packages named, with those apt would add to install
        `install` (and without those it would remove for them), and with `extra` stanzas."""
        kept = [s for s in self.machine if name(s) not in without]
        text = '\n\n'.join(kept) + '\n'
        path = os.path.join(self.admin, 'status')
        with open(path, 'w') as f:
            f.write(text)
        if install:
            sim = simulate(path, *install)
            self.assertEqual(sim.returncode, 0, sim.stderr)
            added = re.findall(r'^Inst (\S+) (?:\[\S+\] )?\((\S+)', sim.stdout, re.M)
            removed = set(re.findall(r'^Remv (\S+)', sim.stdout, re.M))
            shown = subprocess.run(['apt-cache', 'show'] + ['%s=%s' % p for p in added],
                                   capture_output=True, text=True, check=True).stdout
            new = {}
            for s in stanzas(shown):
                new.setdefault(name(s), s.replace('\n', '\nStatus: install ok installed\n', 1))
            kept = [s for s in kept if name(s) not in removed and name(s) not in new] + list(new.values())
        with open(path, 'w') as f:
            f.write('\n\n'.join(kept + stanzas(extra)) + '\n')

    def bootstrap(self, env=None):
        if os.path.exists(self.log):
            os.remove(self.log)
        environment = dict(PATH=self.bin + ':' + os.environ['PATH'], HOME=self.dir, LANG='C.UTF-8')
        environment.update(env or {})
        result = subprocess.run(['scripts/bootstrap.sh', 'test'], cwd=self.dir, env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=200)
        calls = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                calls = [json.loads(line) for line in f]
        result.calls = calls
        result.installs = [c for c in calls if 'install' in c['args'] and '-s' not in c['args']]
        return result

    def assert_removes_nothing(self, result):
        self.assertEqual(re.findall(r'(?m)^Remv .*', result.stdout), [])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(result.installs), 1, result.calls)
        self.assertIn('--no-remove', result.installs[0]['args'])

    def test_the_sound_server_comes_from_what_the_machine_has(self):
        # xdotool is left out too, so that each case has something to install whatever this machine has.
        for case, status, server in (
                ('PipeWire serves the desktop',
                 dict(without=('pulseaudio', 'xdotool'), install=('pipewire-audio',)), None),
                ('nothing in the way of PulseAudio',
                 dict(without=('pulseaudio', 'pipewire-audio', 'pipewire-pulse', 'wireplumber', 'xdotool')),
                 'pulseaudio')):
            with self.subTest(case):
                self.make_status(**status)
                result = self.bootstrap()
                self.assert_removes_nothing(result)
                args = result.installs[0]['args']
                self.assertEqual('pulseaudio' in args, server == 'pulseaudio', args)

    def test_a_package_that_would_remove_another_stops_the_run(self):
        # A made-up package of the machine's that every alternative for xdotool and the sound server
        # would remove.
        blocker = ('Package: kelvara-blocker\nStatus: install ok installed\nVersion: 1\nArchitecture: all\n'
                   'Maintainer: nobody <nobody@localhost>\nConflicts: xdotool, pulseaudio, pipewire-pulse\n'
                   'Description: in the way\n')
        self.make_status(without=('xdotool', 'pulseaudio', 'pipewire-pulse', 'pipewire-audio'), extra=blocker)
        result = self.bootstrap()
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.installs, [])
        for package in ('xdotool', 'pulseaudio', 'pipewire-pulse wireplumber'):
            self.assertIn('installing %s would remove kelvara-blocker' % package, result.stderr)
        self.assertIn('nothing was installed', result.stderr)

    def test_debconf_and_proxies_reach_apt_through_sudo(self):
        self.make_status(without=('xdotool',))
        self.write('bin/id', '#!/bin/sh\n[ "$1" = -u ] && { echo 1000; exit 0; }\nexec /usr/bin/id "$@"\n')
        proxies = dict(http_proxy='http://proxy.invalid:3128', https_proxy='http://proxy.invalid:3129')
        result = self.bootstrap(dict(proxies, APT_CONFIG='/dev/null'))
        self.assertEqual(result.returncode, 0, result.stderr)
        for call in result.calls:
            if '-s' in call['args']:
                continue
            with self.subTest(call=call['args'][-1]):
                self.assertEqual(call['env']['DEBIAN_FRONTEND'], 'noninteractive')
                for key, value in proxies.items():
                    self.assertEqual(call['env'][key], value)
                # Nothing else of the caller's passes.
                self.assertIsNone(call['env']['APT_CONFIG'])


if __name__ == '__main__':
    sys.exit(unittest.main())
