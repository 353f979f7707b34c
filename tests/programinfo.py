"""What the build says of the program for the scripts that drive it: its window title and the
window's design geometry (96-dpi pixels), from program-title and program-geometry in the build."""
import os


def read(build):
    """(title, {'client': (w, h), 'chart': (l, t, w, h), 'quit': ..., 'periods': ...})"""
    with open(os.path.join(build, 'program-title')) as f:
        title = f.read().strip()
    with open(os.path.join(build, 'program-geometry')) as f:
        geometry = {line.split()[0]: tuple(int(n) for n in line.split()[1:]) for line in f if line.strip()}
    return title, geometry
