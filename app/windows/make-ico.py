#!/usr/bin/env python3
"""Packs PNG pictures into one Windows .ico, each stored as PNG (read by Windows Vista and later).

usage: make-ico.py OUTPUT.ico PICTURE.png ...
"""
import struct
import sys


def png_size(data):
    if data[:8] != b'\x89PNG\r\n\x1a\n' or data[12:16] != b'IHDR':
        raise SystemExit('make-ico: not a PNG picture')
    return struct.unpack('>II', data[16:24])


def main(output, pictures):
    images = [open(p, 'rb').read() for p in pictures]
    offset = 6 + 16 * len(images)
    header = struct.pack('<HHH', 0, 1, len(images))
    entries = b''
    for data in images:
        width, height = png_size(data)
        if width > 256 or height > 256:
            raise SystemExit('make-ico: pictures of up to 256 pixels only')
        # 0 stands for 256; no palette; one plane; 32 bits a pixel.
        entries += struct.pack('<BBBBHHII', width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(output, 'wb') as f:
        f.write(header + entries + b''.join(images))


if __name__ == '__main__':
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2:])
