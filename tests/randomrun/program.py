"""The program under the random run: started with its stderr in a file, found on the accessibility
bus and on the X display, checked for being alive and for sanitizer reports, and its stacks when it
hangs."""

import os
import re
import shutil
import subprocess

import atspibus
import pyatspi  # the bus is up: the driver checked it before importing this
from atspibus import xdotool
from gi.repository import Atspi

ANSWER = 5  # seconds: how long one question may take to be answered
WAIT = atspibus.WAIT
SANITIZER = re.compile(r"ERROR: AddressSanitizer|runtime error:|LeakSanitizer")


class Failure(Exception):
    """A fault of the program: the run stops and reports it."""


def sanitizer_options(build):
    """[(variable, options)] that the build wants its programs to run with, as its tests do."""
    with open(os.path.join(build, "sanitizer-options")) as f:
        return [tuple(line.strip().split("=", 1)) for line in f if line.strip()]


def no_reply(error):
    """Whether an error from the bus means the program did not answer in time (or is gone)."""
    text = str(error)
    return "Did not receive a reply" in text or "NoReply" in text or "Timeout" in text


class Program:
    """One run of the program, its stderr in a file, its accessible application."""

    def __init__(self, path, title, config, stderr_path):
        self.stderr_path = stderr_path
        self.title = title
        env = atspibus.program_environment(config, os.path.dirname(config))
        for name, options in sanitizer_options(os.path.dirname(os.path.abspath(path))):
            env[name] = ":".join(filter(None, [env.get(name), options]))
        self.stderr = open(self.stderr_path, "w")
        self.process = subprocess.Popen([path], env=env, stdout=self.stderr, stderr=subprocess.STDOUT)
        # Longer while it starts: an unoptimised sanitizer build takes seconds to come up.
        Atspi.set_timeout(WAIT * 1000, WAIT * 1000)
        self.app = self.wait_for("the program on the accessibility bus", self.find_app)
        self.app.set_cache_mask(Atspi.Cache.NONE)  # every question goes to the program itself
        self.window = self.wait_for("the main window", self.find_window)
        Atspi.set_timeout(ANSWER * 1000, ANSWER * 1000)
        self.quit = self.wait_for("the Quit button", lambda: self.child(self.window, pyatspi.ROLE_PUSH_BUTTON, "Quit"))
        self.start_picker = self.child(self.window, pyatspi.ROLE_SPIN_BUTTON, "Start date")
        self.chart = self.child(self.window, pyatspi.ROLE_IMAGE, "Chart")
        self.xid = self.wait_for("the main window on the display", lambda: self.x_windows()[:1])[0][0]

    def wait_for(self, what, condition):
        return atspibus.wait_for(what, condition, alive=lambda: self.check_alive(f"waiting for {what}"),
                                 failure=Failure)

    def check_alive(self, doing):
        if self.process.poll() is not None:
            raise Failure(f"the program ended by itself ({exit_text(self.process.returncode)}) while {doing}")

    def find_app(self):
        return atspibus.find_app(self.process.pid)

    def find_window(self):
        for node in self.top_levels():
            if node.getRole() == pyatspi.ROLE_FRAME and node.name == self.title:
                return node
            if node.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                raise Failure(f"the program starts with a message: {box_text(node)!r}")
        return None

    def top_levels(self):
        """The program's shown top-level windows, as the bus sees them."""
        found = []
        for i in range(self.app.childCount):
            node = self.app.getChildAtIndex(i)
            if node is not None and node.getState().contains(pyatspi.STATE_SHOWING):
                found.append(node)
        return found

    @staticmethod
    def child(parent, role, name):
        for i in range(parent.childCount):
            node = parent.getChildAtIndex(i)
            if node is not None and node.getRole() == role and node.name == name:
                return node
        return None

    def x_windows(self):
        """[(id, left, top, width, height)] of the program's mapped X windows, bottom to top."""
        out = xdotool("search", "--all", "--onlyvisible", "--pid", self.process.pid, "--name", "", "getwindowgeometry",
                "--shell", "%@", check=False)
        windows, current = [], {}
        for line in out.splitlines():
            key, _, value = line.partition("=")
            current[key] = value
            if key == "SCREEN":
                windows.append((int(current["WINDOW"]), int(current["X"]), int(current["Y"]),
                                int(current["WIDTH"]), int(current["HEIGHT"])))
                current = {}
        return windows

    def main_place(self):
        """The main window's top-left corner on the screen."""
        for wid, left, top, _, _ in self.x_windows():
            if wid == self.xid:
                return left, top
        raise Failure("the main window is not on the display")

    def stderr_text(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def check_stderr(self):
        text = self.stderr_text()
        found = SANITIZER.search(text)
        if found:
            # From the report's line, or from the row of "=" that AddressSanitizer puts above it.
            start = text.rfind("\n", 0, found.start()) + 1
            above = text.rfind("\n", 0, max(start - 1, 0)) + 1
            if text.startswith("==", above):
                start = above
            raise Failure("the program's stderr has a sanitizer report:\n" + text[start:start + 20000])

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()


def exit_text(code):
    return f"killed by signal {-code}" if code < 0 else f"exit code {code}"


def box_text(node):
    """The text a message box shows: its labels' names."""
    texts = [node.name]
    for i in range(min(node.childCount, 20)):
        child = node.getChildAtIndex(i)
        if child is not None and child.getRole() == pyatspi.ROLE_LABEL:
            texts.append(child.name)
    return " | ".join(t for t in texts if t)


def thread_backtraces(pid):
    """Every thread's stack of a hung program, when gdb is there to ask."""
    if not shutil.which("gdb"):
        return "(no gdb here for the program's stacks)"
    # The main thread in full first: it is the one that answers the bus.
    done = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread 1", "-ex", "bt 40",
                           "-ex", "thread apply all bt 8"], capture_output=True, text=True, timeout=120)
    return "\n".join(line for line in done.stdout.splitlines() if line.startswith(("#", "Thread")))

