#!/usr/bin/env python3
"""The set-up scripts and the Makefile on systems this machine is not, each shown to them as its
/etc/os-release in a private mount namespace: Debian 12 and 13, testing and sid (no VERSION_ID),
an older Debian and other distributions."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))

SYSTEMS = [
    # name, os-release, what scripts/system.sh calls it
    ('Debian 12', 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\nID=debian\nVERSION_ID="12"\nVERSION_CODENAME=bookworm\n',
     'debian12'),
    ('Debian 13', 'PRETTY_NAME="Debian GNU/Linux 13 (trixie)"\nID=debian\nVERSION_ID="13"\nVERSION_CODENAME=trixie\n',
     'debian'),
    ('Debian testing', 'PRETTY_NAME="Debian GNU/Linux forky/sid"\nID=debian\nVERSION_CODENAME=forky\n', 'debian'),
    ('Debian sid', 'PRETTY_NAME="Debian GNU/Linux forky/sid"\nNAME="Debian GNU/Linux"\nID=debian\n', 'debian'),
    ('Debian 11', 'PRETTY_NAME="Debian GNU/Linux 11 (bullseye)"\nID=debian\nVERSION_ID="11"\nVERSION_CODENAME=bullseye\n',
     'old'),
    ('Ubuntu', 'PRETTY_NAME="Ubuntu 24.04 LTS"\nID=ubuntu\nID_LIKE=debian\nVERSION_ID="24.04"\n', 'other'),
    ('Fedora', 'PRETTY_NAME="Fedora Linux 41"\nID=fedora\nVERSION_ID=41\n', 'other'),
]


def namespace_prefix():
    """How to get a private mount namespace here, or None."""
    candidates = [['unshare', '--mount', '--propagation', 'private'],
                  ['unshare', '--user', '--map-root-user', '--mount', '--propagation', 'private']]
    # In a chroot (the Debian 13 system) the root is no mount point whose propagation unshare could
    # change; there the mounts are private already, or the new mount could reach the host.
    try:
        with open('/proc/self/mountinfo') as f:
            if ' shared:' not in f.read():
                candidates.append(['unshare', '--mount', '--propagation', 'unchanged'])
    except OSError:
        pass
    for prefix in candidates:
        try:
            if subprocess.run(prefix + ['mount', '--bind', '/dev/null', '/dev/null'], capture_output=True).returncode == 0:
                return prefix
        except OSError:
            pass
    return None


class OsRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = namespace_prefix()
        if cls.prefix is None:
            print('SKIP: no private mount namespace can be made here (a chroot without root?)')
            sys.exit(77)

    def run_as(self, os_release, command):
        with tempfile.NamedTemporaryFile('w', suffix='-os-release') as f:
            f.write(os_release)
            f.flush()
            script = 'mount --bind "$0" /etc/os-release && exec "$@"'
            # Nothing from the make that runs this test (its BUILD, JOBS, MAKEFLAGS) reaches these.
            env = {k: os.environ[k] for k in ('PATH', 'HOME', 'LANG', 'TMPDIR') if k in os.environ}
            return subprocess.run(self.prefix + ['sh', '-c', script, f.name] + command, cwd=ROOT, env=env,
                                  capture_output=True, text=True, timeout=60)

    def test_each_system(self):
        for name, os_release, kind in SYSTEMS:
            debian = kind in ('debian', 'debian12')
            with self.subTest(name, step='system.sh'):
                result = self.run_as(os_release, ['scripts/system.sh'])
                self.assertEqual((result.returncode, result.stdout), (0, kind + '\n'), result.stderr)
            with self.subTest(name, step='bootstrap.sh'):
                result = self.run_as(os_release, ['scripts/bootstrap.sh', '--list', 'test'])
                if debian:
                    self.assertEqual((result.returncode, result.stderr), (0, ''))
                elif kind == 'old':
                    self.assertEqual(result.returncode, 1)
                    self.assertIn('older than Debian 12', result.stderr)
                else:
                    # This machine has the tools, so it goes on; it says what building needs.
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn('is not Debian', result.stderr)
                    self.assertIn('Qt 6.4 or newer', result.stderr)
            with self.subTest(name, step='make'):
                # make -n still runs the lines that call make: DEBIAN13=echo keeps them from entering the system.
                result = self.run_as(os_release, ['make', '--no-print-directory', '-n', 'test', 'DEBIAN13=echo'])
                self.assertEqual((result.returncode, result.stderr), (0, ''))
                in_system = 'BUILD=build-debian13' in result.stdout
                self.assertEqual(in_system, kind == 'debian12', result.stdout)
            if kind != 'debian12':  # there it would make the Debian 13 system
                with self.subTest(name, step='debian13.sh'):
                    result = self.run_as(os_release, ['scripts/debian13.sh', 'echo', 'runs here'])
                    self.assertEqual((result.returncode, result.stdout, result.stderr), (0, 'runs here\n', ''))


if __name__ == '__main__':
    unittest.main()
