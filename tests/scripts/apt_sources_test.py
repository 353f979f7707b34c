#!/usr/bin/env python3
"""scripts/apt-sources.py against made-up apt configurations: which archives count as Debian's."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'apt-sources.py')
DEBIAN_KEYRING = '/usr/share/keyrings/debian-archive-keyring.gpg'

DEBIAN_SOURCES = """Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""
# A vendor's archive for the same suite; its file sorts before Debian's.
DOCKER_SOURCES = """Types: deb
URIs: https://download.docker.com/linux/debian
Suites: bookworm
Components: stable
Signed-By: /etc/apt/keyrings/docker.asc
"""
DOCKER_LIST = "deb [arch=amd64 signed-by=/etc/apt/keyrings/docker.asc] https://download.docker.com/linux/debian bookworm stable\n"
DEBIAN_LIST = ("deb http://deb.debian.org/debian bookworm main\n"
               "deb http://deb.debian.org/debian bookworm-updates main\n"
               "deb http://deb.debian.org/debian-security bookworm-security main\n")

# The Release files apt keeps, under the names apt gives them.
RELEASES = {
    'deb.debian.org_debian_dists_bookworm_InRelease': ('Debian', 'bookworm'),
    'deb.debian.org_debian_dists_bookworm-updates_InRelease': ('Debian', 'bookworm-updates'),
    'deb.debian.org_debian-security_dists_bookworm-security_InRelease': ('Debian', 'bookworm-security'),
    'download.docker.com_linux_debian_dists_bookworm_InRelease': ('Docker', 'bookworm'),
    'deb.debian.org_debian_dists_testing_InRelease': ('Debian', 'forky'),
}


def stanza(kind, uri, suites):
    return 'Types: %s\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n\n' % (kind, uri, suites, DEBIAN_KEYRING)


MAIN_TO_TRIXIE = (stanza('deb', 'http://deb.debian.org/debian', 'trixie trixie-updates')
                  + stanza('deb', 'http://deb.debian.org/debian-security', 'trixie-security'))


class AptSources(unittest.TestCase):
    def run_script(self, files, releases, args):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), 'w') as f:
                    f.write(text)
            lists = os.path.join(root, 'var/lib/apt/lists')
            os.makedirs(lists)
            for name in releases:
                origin, codename = RELEASES[name]
                with open(os.path.join(lists, name), 'w') as f:
                    f.write('-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA512\n\nOrigin: %s\nLabel: %s\n'
                            'Codename: %s\nComponents: main\nSHA256:\n 0123 45 main/Release\n' % (origin, origin, codename))
            return subprocess.run([sys.executable, SCRIPT, '--root', root] + args, capture_output=True, text=True)

    def test_debian_archives(self):
        deb822 = {'etc/apt/sources.list.d/debian.sources': DEBIAN_SOURCES}
        docker = {'etc/apt/sources.list.d/docker.sources': DOCKER_SOURCES}
        one_line = {'etc/apt/sources.list': DEBIAN_LIST, 'etc/apt/sources.list.d/docker.list': DOCKER_LIST}
        fetched = [n for n in RELEASES if 'testing' not in n]
        cases = [
            # name, files, Release files apt has, arguments, expected output
            ('Debian alone', deb822, fetched, ['deb', 'bookworm', 'trixie'], MAIN_TO_TRIXIE),
            ("a vendor's archive beside Debian's", {**docker, **deb822}, fetched, ['deb', 'bookworm', 'trixie'],
             MAIN_TO_TRIXIE),
            ("a vendor's archive beside Debian's, one-line format", one_line, fetched, ['deb', 'bookworm', 'trixie'],
             stanza('deb', 'http://deb.debian.org/debian', 'trixie')
             + stanza('deb', 'http://deb.debian.org/debian', 'trixie-updates')
             + stanza('deb', 'http://deb.debian.org/debian-security', 'trixie-security')),
            ('source packages of the release itself', {**docker, **deb822}, fetched, ['deb-src', 'bookworm'],
             stanza('deb-src', 'http://deb.debian.org/debian', 'bookworm bookworm-updates')
             + stanza('deb-src', 'http://deb.debian.org/debian-security', 'bookworm-security')),
            ('nothing fetched yet: by the keyring', {**docker, **deb822}, [], ['deb', 'bookworm', 'trixie'],
             MAIN_TO_TRIXIE),
            ('testing, named by its suite', {'etc/apt/sources.list.d/debian.sources':
                                             DEBIAN_SOURCES.replace('bookworm', 'testing', 2).split('\n\n')[0]},
             ['deb.debian.org_debian_dists_testing_InRelease'], ['deb-src', 'forky'],
             stanza('deb-src', 'http://deb.debian.org/debian', 'testing')),
        ]
        for name, files, releases, args, expected in cases:
            with self.subTest(name):
                result = self.run_script(files, releases, args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, expected)

    def test_no_debian_archive(self):
        cases = [
            ("only a vendor's archive", {'etc/apt/sources.list.d/docker.sources': DOCKER_SOURCES},
             ['download.docker.com_linux_debian_dists_bookworm_InRelease'], 'download.docker.com'),
            ("only a vendor's archive, nothing fetched", {'etc/apt/sources.list.d/docker.sources': DOCKER_SOURCES},
             [], 'download.docker.com'),
            ('another release only', {'etc/apt/sources.list.d/debian.sources': DEBIAN_SOURCES},
             list(RELEASES), 'for sid'),
        ]
        for name, files, releases, says in cases:
            with self.subTest(name):
                codename = 'sid' if says == 'for sid' else 'bookworm'
                result = self.run_script(files, releases, ['deb', codename, 'trixie'])
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, '')
                self.assertIn('no Debian archive', result.stderr)
                self.assertIn(says, result.stderr)


if __name__ == '__main__':
    unittest.main()
