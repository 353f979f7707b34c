#!/usr/bin/env python3
"""scripts/debian13.sh making and entering the Debian 13 system, with stand-ins for what would change
the machine: debootstrap makes an empty folder, and setpriv, the first command of every entry into
the system, only logs what it was asked to run (so nothing is mounted and nothing runs inside). sudo's
stand-in keeps no variable of the caller's, as sudo does. Checked, as root and as a user who is not:
the caller's proxies reach debootstrap and every command in the system, apt's own proxy setting
reaches the system's apt, and nothing else of the caller's environment gets in."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
LOG = r"""python3 -c 'import json, os, sys; print(json.dumps({"name": sys.argv[1], "args": sys.argv[2:], "env": dict(os.environ)}))' "$(basename "$0")" "$@" >>"$KELVARA_TEST_LOG"
"""
STAND_INS = {
    'bin/setpriv': LOG,
    'bin/debootstrap': LOG + 'for a in "$@"; do target=$mirror; mirror=$a; done\nmkdir -p "$target/etc/apt/sources.list.d" "$target/etc/apt/apt.conf.d"\n',
    'bin/sudo': 'while [ "${1#-}" != "$1" ]; do shift; done\n[ $# -eq 0 ] && exit 0\n'
                'exec env -i PATH="$(dirname "$0"):/usr/sbin:/usr/bin:/sbin:/bin" KELVARA_TEST_LOG="$KELVARA_TEST_LOG" "$@"\n',
    'scripts/system.sh': 'echo debian12\n',
    'scripts/apt-sources.py': 'printf "Types: deb\\nURIs: http://archive.invalid/debian\\nSuites: trixie\\n"\n',
}
PROXIES = {'http_proxy': 'http://proxy.invalid:3128', 'https_proxy': 'http://proxy.invalid:3129',
           'no_proxy': 'localhost'}
APT_PROXY = 'Acquire::ftp::Proxy "http://apt-proxy.invalid:3142";'


class Debian13(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='debian13-test-')
        self.addCleanup(shutil.rmtree, self.dir)
        for folder in ('scripts', 'bin', 'cache', 'home'):
            os.makedirs(os.path.join(self.dir, folder))
        for script in ('debian13.sh', 'proxy.sh', 'bootstrap.sh'):
            shutil.copy(os.path.join(ROOT, 'scripts', script), os.path.join(self.dir, 'scripts'))
        for path, body in STAND_INS.items():
            self.write(path, '#!/bin/sh\n' + body)
        self.log = os.path.join(self.dir, 'log')
        self.apt_config = os.path.join(self.dir, 'apt.conf')
        with open(self.apt_config, 'w') as f:
            f.write(APT_PROXY + '\n')
        # Nothing may run for real what the stand-ins stand for.
        path = os.path.join(self.dir, 'bin') + ':' + os.environ['PATH']
        for tool in ('setpriv', 'debootstrap', 'sudo'):
            self.assertEqual(shutil.which(tool, path=path), os.path.join(self.dir, 'bin', tool))

    def write(self, path, text):
        with open(os.path.join(self.dir, path), 'w') as f:
            f.write(text)
        os.chmod(os.path.join(self.dir, path), 0o755)

    def run_script(self, *args, user=None):
        env = dict(PATH=os.path.join(self.dir, 'bin') + ':' + os.environ['PATH'], HOME=os.path.join(self.dir, 'home'),
                   XDG_CACHE_HOME=os.path.join(self.dir, 'cache'), LANG='C.UTF-8', KELVARA_TEST_LOG=self.log,
                   APT_CONFIG=self.apt_config, SECRET_TOKEN='not for the system', CI='true', **PROXIES)
        if user:
            self.write('bin/id', '#!/bin/sh\n[ "$1" = -u ] && { echo %d; exit 0; }\nexec /usr/bin/id "$@"\n' % user)
        done = subprocess.run([os.path.join(self.dir, 'scripts', 'debian13.sh'), *args], cwd=self.dir, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)

    @staticmethod
    def settings_inside(call):
        """The variables an entry hands to the command inside the system: after "enter", the system,
        the project, the user, the home and their count come first."""
        args = call['args']
        at = args.index('enter')
        count = int(args[at + 5])
        return dict(setting.split('=', 1) for setting in args[at + 6:at + 6 + count])

    def test_proxies_and_nothing_else_reach_the_system(self):
        for case, user in (('as root', None), ('as a user who is not root', 1000)):
            with self.subTest(case):
                if os.path.exists(self.log):
                    os.remove(self.log)
                shutil.rmtree(os.path.join(self.dir, 'cache'))
                self.run_script('--prepare', user=user)
                self.run_script('true', user=user)
                with open(self.log) as f:
                    calls = [json.loads(line) for line in f]
                debootstrap = [c for c in calls if c['name'] == 'debootstrap']
                self.assertEqual(len(debootstrap), 1)
                for key, value in PROXIES.items():
                    self.assertEqual(debootstrap[0]['env'].get(key), value, key)
                entries = [c for c in calls if c['name'] == 'setpriv']
                # The packages' refresh (two entries) and the command itself.
                self.assertEqual(len(entries), 3, [e['args'][-3:] for e in entries])
                for entry in entries:
                    inside = self.settings_inside(entry)
                    for key, value in PROXIES.items():
                        self.assertEqual(inside.get(key), value, key)
                    self.assertEqual(inside.get('CI'), 'true')
                    self.assertNotIn('SECRET_TOKEN', inside)
                conf = os.path.join(self.dir, 'cache', 'kelvara', 'debian-13', 'etc', 'apt', 'apt.conf.d',
                                    '80kelvara-proxy')
                with open(conf) as f:
                    self.assertIn('Acquire::ftp::Proxy "http://apt-proxy.invalid:3142";', f.read())


if __name__ == '__main__':
    sys.exit(unittest.main())
