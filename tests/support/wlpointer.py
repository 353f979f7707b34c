#!/usr/bin/env python3
"""A pointer for a headless wlroots compositor, which has no input device of its own.

Speaks the Wayland wire protocol directly (one socket, no library) and creates one virtual pointer
(zwlr_virtual_pointer_v1) that stays attached while it runs. Reads lines from stdin:
  move X Y W H     the pointer to (X, Y) of a W x H layout, in logical pixels
  click BUTTON     press and release a button (272 is the left one)
and answers each with "ok" once the compositor has handled it. Ends at the end of its input.
"""
import os
import socket
import struct
import sys
import time

DISPLAY = 1


class Connection:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(payload)) << 16 | opcode) + payload)

    def events(self):
        """Yields (object, opcode, payload) for what has arrived, reading at least one message."""
        while True:
            while len(self.buffer) >= 8:
                obj, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) < size:
                    break
                payload = self.buffer[8:size]
                self.buffer = self.buffer[size:]
                yield obj, word & 0xFFFF, payload
            data = self.sock.recv(65536)
            if not data:
                raise SystemExit("wlpointer: the compositor closed the connection")
            self.buffer += data

    def roundtrip(self, on_event=None):
        callback = self.new_id()
        self.send(DISPLAY, 0, struct.pack("<I", callback))  # wl_display.sync
        for obj, opcode, payload in self.events():
            if obj == callback:
                return
            if obj == DISPLAY and opcode == 0:  # wl_display.error
                raise SystemExit("wlpointer: protocol error " + repr(payload))
            if on_event:
                on_event(obj, opcode, payload)


def string(value):
    data = value.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def read_string(payload, at):
    (length,) = struct.unpack_from("<I", payload, at)
    return payload[at + 4 : at + 4 + length - 1].decode(), at + 4 + length + (-length % 4)


def main():
    display = os.environ["WAYLAND_DISPLAY"]
    path = display if display.startswith("/") else os.path.join(os.environ["XDG_RUNTIME_DIR"], display)
    wl = Connection(path)
    registry = wl.new_id()
    wl.send(DISPLAY, 1, struct.pack("<I", registry))  # wl_display.get_registry
    manager = None

    def on_global(obj, opcode, payload):
        nonlocal manager
        if obj != registry or opcode != 0:
            return
        (name,) = struct.unpack_from("<I", payload)
        interface, at = read_string(payload, 4)
        if interface == "zwlr_virtual_pointer_manager_v1":
            manager = wl.new_id()
            wl.send(registry, 0, struct.pack("<I", name) + string(interface) + struct.pack("<II", 1, manager))

    wl.roundtrip(on_global)
    if manager is None:
        raise SystemExit("wlpointer: the compositor offers no virtual pointer")
    pointer = wl.new_id()
    wl.send(manager, 0, struct.pack("<II", 0, pointer))  # create_virtual_pointer(default seat)
    wl.roundtrip()

    def now():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    for line in sys.stdin:
        words = line.split()
        if words[:1] == ["move"]:
            x, y, width, height = (int(w) for w in words[1:5])
            wl.send(pointer, 1, struct.pack("<IIIII", now(), x, y, width, height))  # motion_absolute
            wl.send(pointer, 4)  # frame
        elif words[:1] == ["click"]:
            for state in (1, 0):
                wl.send(pointer, 2, struct.pack("<III", now(), int(words[1]), state))  # button
                wl.send(pointer, 4)  # frame
        else:
            raise SystemExit("wlpointer: unknown command " + line.strip())
        wl.roundtrip()
        print("ok", flush=True)


if __name__ == "__main__":
    main()
