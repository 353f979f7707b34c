"""What a screen reader must find in the running program, on every platform: for each control of
the main window, the period dialog and the message boxes its name, its role, its description where
that carries meaning, and its place in the tab order; and how names and descriptions read after a
change. The Linux test (a11y/read_window.py, over AT-SPI) and the Windows test
(windows/uia_test.py, over UI Automation) both check the program against this one table, so the two
builds cannot drift apart.

Names and descriptions are templates: "{title}" is the main window's title, "{day:N}" the long date
of the day N days after the current date in the platform's own format (e.g. "Monday, 5 May 2025"),
which each test works out apart from the program. A description given as Starts(...) must begin so;
None means the description carries nothing a screen reader needs there and is not checked."""

import re
from typing import NamedTuple, Optional, Union

# A neutral role, and what each platform calls it: AT-SPI's role (the name of pyatspi's constant; its
# role names differ between versions) and UI Automation's control type id.
ROLES = {
    "window": ("ROLE_FRAME", 50032),
    "dialog": ("ROLE_DIALOG", 50032),
    "date": ("ROLE_SPIN_BUTTON", 50016),
    "colour list": ("ROLE_COMBO_BOX", 50003),
    "button": ("ROLE_PUSH_BUTTON", 50000),
    "slider": ("ROLE_SLIDER", 50015),
    "scroll bar": ("ROLE_SCROLL_BAR", 50014),
    "image": ("ROLE_IMAGE", 50006),
    "status bar": ("ROLE_STATUS_BAR", 50017),
    "text field": ("ROLE_TEXT", 50004),
    "text": ("ROLE_LABEL", 50020),
}
ATSPI, UIA = 0, 1


class Starts(str):
    """A description that must begin with this text; the rest depends on the day."""


class Control(NamedTuple):
    object: str  # the widget's object name (UIA's automation id ends with it)
    role: str  # a key of ROLES
    name: str
    description: Optional[Union[str, Starts]] = None
    tab: Optional[int] = None  # the place in the window's tab order, 0 first; None: not focusable


class Window(NamedTuple):
    object: str
    role: str
    name: str
    controls: tuple


MAIN = Window("Form1", "window", "{title}", (
    Control("DateTimePicker1", "date", "Start date", tab=0),
    Control("DateTimePicker2", "date", "Current date", tab=1),
    # On Linux a colour box is named by its colour and labelled by the caption above it (the
    # "labelled by" relation); on Windows the caption is its name. The description says the colour.
    Control("ColorBox1", "colour list", "Physical biorythm color", "Yellow", tab=2),
    Control("ColorBox2", "colour list", "Emotional biorythm color", "Red", tab=3),
    Control("ColorBox3", "colour list", "Intellectual biorythm color", "Lime", tab=4),
    Control("Button2", "button", "Apply and redraw", tab=5),
    Control("ColorBox4", "colour list", "Background color", "Black", tab=6),
    Control("BitBtn1", "button", "Quit", tab=7),
    Control("TrackBar1", "slider", "Unit height", tab=8),
    Control("TrackBar2", "slider", "Day width", tab=9),
    # A screen reader speaks the scroll bar's bare number; the description gives it its meaning.
    Control("ScrollBar1", "scroll bar", "Day offset", Starts("Current date. Chart centre {day:0}: physical "), tab=10),
    Control("ColorBox5", "colour list", "Summary biorythm color", "White", tab=11),
    Control("Button1", "button", "Change period values", tab=12),
    # The chart describes the day under the mouse; nothing before the mouse comes.
    Control("Image1", "image", "Chart", ""),
    Control("StatusBar1", "status bar", ""),
))

DIALOG = Window("Form2", "dialog", "Changing values", (
    Control("BitBtn1", "button", "OK", tab=0),
    Control("BitBtn2", "button", "Cancel", tab=1),
    Control("MaskEdit1", "text field", "Physical activity period", tab=2),
    Control("MaskEdit2", "text field", "Emotional activity period", tab=3),
    Control("MaskEdit3", "text field", "Intellectual activity period", tab=4),
    Control("Button1", "button", "Use default values", tab=5),
))

# The message boxes the period dialog shows, as (what, text): the box, or a part of it, reads the
# text. Pressing Return in the dialog with the physical field's last digit removed shows the first;
# leaving that field with Tab then shows the second.
MESSAGES = (
    ("plain message", "Wrong input. Please check numbers"),
    ("error report", "Invalid input value.  Use escape key to abandon changes."),
)

# What a change reads, in this order, from the main window as it starts: (the control that has the
# focus, the key pressed, the control read, its description after the key).
KEY_CHANGES = (
    ("ScrollBar1", "Right", "ScrollBar1", Starts("1 days after current date. Chart centre {day:1}: physical ")),
    ("ScrollBar1", "Page_Down", "ScrollBar1", Starts("6 days after current date. Chart centre {day:6}: physical ")),
    ("ScrollBar1", "Page_Up", "ScrollBar1", Starts("1 days after current date. Chart centre {day:1}: physical ")),
    ("ScrollBar1", "Left", "ScrollBar1", Starts("Current date. Chart centre {day:0}: physical ")),
    ("ColorBox1", "Down", "ColorBox1", "Blue"),
    ("ColorBox1", "Up", "ColorBox1", "Yellow"),
)

# The mouse over the chart at the scroll bar's centre position, at 96 dpi: (columns right of the
# chart's centre, the day it reads). One day is 6 pixels wide at start. The chart's description and
# its part under the mouse both read "{day:N}: physical ...".
MOUSE_DAYS = ((0, 0), (13, 2), (-6, -2))
MOUSE_ROW = 100


def controls_in_tab_order(window):
    return sorted((c for c in window.controls if c.tab is not None), key=lambda c: c.tab)


def text(template, title, long_date):
    """A name or description of the table filled in: long_date(N) gives the day N days after the
    current date as the platform writes a long date."""
    if template is None:
        return None
    filled = re.sub(r"\{day:(-?\d+)\}", lambda m: long_date(int(m.group(1))), template)
    filled = filled.replace("{title}", title)
    return Starts(filled) if isinstance(template, Starts) else filled


def matches(expected, actual):
    """Whether actual reads as the filled-in expected text does (None: anything)."""
    if expected is None:
        return True
    if actual is None:
        return False
    return actual.startswith(expected) if isinstance(expected, Starts) else actual == expected
