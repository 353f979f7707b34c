#!/usr/bin/env python3
"""apt-sources.py TYPE FROM [TO]

Prints, as deb822 stanzas of type TYPE (deb or deb-src), the Debian archives that this machine's
apt reads for the release FROM (its suites FROM, FROM-updates, FROM-security, ...), with FROM
replaced by TO when given. The scripts make their own package lists from it, so apt's configuration
is left alone and no archive address is written into the project.
"""
import glob
import re
import sys


def stanzas():
    """(uris, suites, signed_by) of every enabled binary archive that apt reads."""
    for path in sorted(glob.glob('/etc/apt/sources.list.d/*.sources')):
        for stanza in re.split(r'\n\s*\n', open(path).read()):
            fields = {}
            for line in stanza.splitlines():
                m = re.match(r'^([A-Za-z-]+):\s*(.*)$', line)
                if m:
                    fields[m.group(1).lower()] = m.group(2).strip()
            if 'deb' in fields.get('types', '').split() and fields.get('enabled', 'yes') != 'no':
                yield fields.get('uris', '').split(), fields.get('suites', '').split(), fields.get('signed-by')
    for path in ['/etc/apt/sources.list'] + sorted(glob.glob('/etc/apt/sources.list.d/*.list')):
        try:
            lines = open(path).read().splitlines()
        except OSError:
            continue
        for line in lines:
            m = re.match(r'^\s*deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)', line)
            if m:
                signed = re.search(r'signed-by=(\S+?)\]?(\s|$)', m.group(1) or '')
                yield [m.group(2)], [m.group(3)], signed.group(1) if signed else None


def main():
    kind, codename = sys.argv[1], sys.argv[2]
    target = sys.argv[3] if len(sys.argv) > 3 else codename
    seen = set()
    for uris, suites, signed in stanzas():
        suites = [target + s[len(codename):] for s in suites if s == codename or s.startswith(codename + '-')]
        for uri in uris:
            if not suites or (uri, tuple(suites)) in seen:
                continue
            seen.add((uri, tuple(suites)))
            print('Types: %s\nURIs: %s\nSuites: %s\nComponents: main' % (kind, uri, ' '.join(suites)))
            if signed:
                print('Signed-By: %s' % signed)
            print()


if __name__ == '__main__':
    main()
