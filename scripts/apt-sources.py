#!/usr/bin/env python3
"""apt-sources.py [--root DIR] TYPE FROM [TO]

Prints, as deb822 stanzas of type TYPE (deb or deb-src), the Debian archives that this machine's
apt reads for the release FROM (its suites FROM, FROM-updates, FROM-security, ..., by name or by the
codename their Release files give), with FROM replaced by TO when given. The scripts make their own
package lists from it, so apt's configuration is left alone and no archive address is written into
the project. An archive is Debian's when the Release file apt last fetched from it names Debian as
its origin or, where apt has fetched none yet, when it is signed with Debian's archive keyring:
another vendor's archive for the same suite (Docker's, say) is left out. Exits 1, saying why, when
no Debian archive is found. --root reads apt's files under DIR instead of /.
"""
import glob
import os
import re
import sys

DEBIAN_KEYRING = '/usr/share/keyrings/debian-archive-keyring.gpg'


def stanzas(root):
    """(uris, suites, signed_by) of every enabled binary archive that apt reads."""
    etc = os.path.join(root, 'etc/apt')
    for path in sorted(glob.glob(os.path.join(etc, 'sources.list.d/*.sources'))):
        for stanza in re.split(r'\n\s*\n', open(path).read()):
            fields = {}
            for line in stanza.splitlines():
                m = re.match(r'^([A-Za-z-]+):\s*(.*)$', line)
                if m:
                    fields[m.group(1).lower()] = m.group(2).strip()
            if 'deb' in fields.get('types', '').split() and fields.get('enabled', 'yes') != 'no':
                yield fields.get('uris', '').split(), fields.get('suites', '').split(), fields.get('signed-by')
    for path in [os.path.join(etc, 'sources.list')] + sorted(glob.glob(os.path.join(etc, 'sources.list.d/*.list'))):
        try:
            lines = open(path).read().splitlines()
        except OSError:
            continue
        for line in lines:
            m = re.match(r'^\s*deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)', line)
            if m:
                signed = re.search(r'signed-by=(\S+?)\]?(\s|$)', m.group(1) or '')
                yield [m.group(2)], [m.group(3)], signed.group(1) if signed else None


def release_fields(root, uri, suite):
    """The fields of the Release file apt keeps for uri's suite, or None when it has none."""
    # apt names the file after the address without its scheme and login, a few characters quoted
    # and every slash an underscore.
    address = re.sub(r'^[^:/]+:(//)?([^@/]*@)?', '', uri.rstrip('/') + '/dists/' + suite + '/')
    name = ''.join('%%%02x' % ord(c) if c in '\\|{}[]<>"^~_=!@#$%^&*' or ord(c) <= 0x20 or ord(c) >= 0x7f else c
                   for c in address).replace('/', '_')
    for kind in ('InRelease', 'Release'):
        try:
            text = open(os.path.join(root, 'var/lib/apt/lists', name + kind), errors='replace').read()
        except OSError:
            continue
        return {k.lower(): v.strip() for k, v in re.findall(r'^([A-Za-z-]+):[ \t]*(.*)$', text, re.M)}
    return None


def in_release(name, codename):
    return name == codename or name.startswith(codename + '-')


def main():
    args = sys.argv[1:]
    root = '/'
    if args[:1] == ['--root']:
        root, args = args[1], args[2:]
    if len(args) not in (2, 3):
        sys.exit(__doc__)
    kind, codename = args[0], args[1]
    target = args[2] if len(args) > 2 else None
    seen = set()
    foreign = []
    for uris, suites, signed in stanzas(root):
        for uri in uris:
            picked = []
            for suite in suites:
                release = release_fields(root, uri, suite)
                named = suite if in_release(suite, codename) else (release or {}).get('codename', '')
                if not in_release(named, codename):
                    continue
                if release is not None:
                    debian = release.get('origin') == 'Debian'
                else:
                    debian = os.path.basename(signed or '').startswith('debian-archive-')
                if not debian:
                    foreign.append('%s %s' % (uri, suite))
                    continue
                picked.append(target + named[len(codename):] if target else suite)
            if not picked or (uri, tuple(picked)) in seen:
                continue
            seen.add((uri, tuple(picked)))
            print('Types: %s\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n'
                  % (kind, uri, ' '.join(picked), DEBIAN_KEYRING))
    if not seen:
        print('apt-sources: apt reads no Debian archive for %s here%s; an archive counts as Debian\'s when its '
              'Release file names Debian as origin (run apt-get update if apt has fetched none yet) or it is '
              'signed with %s' % (codename, ' (not Debian\'s: %s)' % ', '.join(foreign) if foreign else '',
                                  DEBIAN_KEYRING), file=sys.stderr)
        sys.exit(1)


if __name__ == '__main__':
    main()
