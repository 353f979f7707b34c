"""The questions of the random run: families of accessibility questions (the tree, children,
component, text, text changes, editable text, value, action, image, selection, table) asked of the
program's objects at indexes, offsets, points and values in and out of range, each answer judged
against what the object says it has."""

import math
import re
import time

import atspibus
import pyatspi  # the bus is up: the driver checked it before importing this
from gi.repository import GLib

from program import ANSWER, Failure, no_reply

BOUNDARIES = [pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_WORD_END,
              pyatspi.TEXT_BOUNDARY_SENTENCE_START, pyatspi.TEXT_BOUNDARY_SENTENCE_END,
              pyatspi.TEXT_BOUNDARY_LINE_START, pyatspi.TEXT_BOUNDARY_LINE_END]
GRANULARITIES = [pyatspi.TEXT_GRANULARITY_CHAR, pyatspi.TEXT_GRANULARITY_WORD, pyatspi.TEXT_GRANULARITY_SENTENCE,
                 pyatspi.TEXT_GRANULARITY_LINE, pyatspi.TEXT_GRANULARITY_PARAGRAPH]
COORDS = [pyatspi.DESKTOP_COORDS, pyatspi.WINDOW_COORDS]
# Values for a Value interface beside those just outside its own range.
ODD_VALUES = [-1e300, -1, 1e300, float("nan"), float("inf"), float("-inf"), 0.0, -0.0, 2 ** 31, -2 ** 31 - 1]


def describe(node):
    """role and name, asking the program nothing more."""
    return atspibus.describe(node, reading=False)


def walk(node, depth):
    """node and its descendants down to depth levels, each child once."""
    yield node
    if depth <= 0:
        return
    count = node.childCount
    for i in range(max(count, 0)):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth - 1)


class Questions:
    """Asks the objects of self.program; a mix-in of the run, whose step, note, counts, rng and
    check_answers it uses."""

    def question(self, what, ask):
        """Asks one question; its answer, or None when the bus or the client library returned an
        error. A question left unanswered fails the run, also when the program answers others."""
        self.counts["questions"] += 1
        started = time.monotonic()
        try:
            return ask()
        except GLib.Error as error:
            if not no_reply(error):
                self.errors[re.sub(r"'[^']*'|\(\d+\)", "", error.message).strip()] += 1
                self.note(f"  error to {what}: {error}")
                return None
            self.step(f"  no answer to {what}: {error}")
            self.check_answers(f"asking {what}")
            raise Failure(f"the program answers other questions but not {what} within {ANSWER} s")
        except (NotImplementedError, AttributeError, TypeError, ValueError, OverflowError) as error:
            self.errors[type(error).__name__] += 1
            self.note(f"  error to {what}: {type(error).__name__}: {error}")
            return None
        finally:
            took = time.monotonic() - started
            if took > self.slowest[0]:
                self.slowest = (took, what)

    def refresh_nodes(self):
        """Walks every shown window again when they changed or every few seconds."""
        program = self.program
        tops = self.question("the top-level windows", program.top_levels) or []
        if tuple(tops) == self.tops_seen and self.nodes and time.monotonic() - self.walked_at < 8:
            return
        self.tops_seen = tuple(tops)
        for top in tops:
            self.windows_seen[describe(top)] += 1
        self.nodes = []
        for top in tops:
            found = self.question(f"the tree under {describe(top)}", lambda: list(walk(top, 8))) or []
            main = top == program.window
            self.nodes += [(node, self.interfaces(node, "an object of the tree"), main) for node in found]
        self.nodes = self.nodes or [(program.window, set(), True)]
        self.walked_at = time.monotonic()
        self.counts["tree walks"] += 1

    def pick_node(self):
        rng = self.rng
        nodes = self.nodes
        # A dialog or box is open only for a while: its objects are asked first meanwhile.
        others = [n for n in nodes if not n[2]]
        if others and rng.random() < 0.6:
            nodes = others
        # Objects with text or a value have the most to ask; they are a few among many list items.
        rich = [n for n, i, _ in nodes if i & {"Text", "Value", "EditableText", "Image"}]
        if rich and rng.random() < 0.6:
            return rng.choice(rich)
        return rng.choice(nodes)[0]

    def interfaces(self, node, label):
        return set(self.question(f"the interfaces of {label}", node.get_interfaces) or [])

    def ask(self, node):
        label = describe(node)
        interfaces = self.interfaces(node, label)
        families = [self.ask_tree, self.ask_children, self.ask_component]
        if "Text" in interfaces:
            families += [self.ask_text, self.ask_text, self.ask_text_set]
        if "EditableText" in interfaces:
            families.append(self.ask_editable)
        if "Value" in interfaces:
            families += [self.ask_value, self.ask_value]
        if "Action" in interfaces:
            families.append(self.ask_action)
        if "Image" in interfaces:
            families.append(self.ask_image)
        if "Selection" in interfaces:
            families.append(self.ask_selection)
        if "Table" in interfaces:
            families.append(self.ask_table)
        family = self.rng.choice(families)
        self.step(f"ask {family.__name__[4:]} of {label}")
        family(node, label)

    @staticmethod
    def inconsistent(label, what):
        raise Failure(f"{label}: {what}")

    def ask_tree(self, node, label):
        q = self.question
        for n in walk(node, 2):
            for what, ask in [("name", lambda: n.name), ("description", lambda: n.description),
                              ("role", n.getRole), ("role name", n.getRoleName),
                              ("states", lambda: n.getState().getStates()), ("attributes", n.getAttributes),
                              ("relations", lambda: [(r.getRelationType(), [r.getTarget(i) for i in
                                                                             range(r.getNTargets())])
                                                     for r in n.getRelationSet()]),
                              ("parent", lambda: n.parent), ("application", n.getApplication),
                              ("locale", lambda: n.get_object_locale() if hasattr(n, "get_object_locale") else "")]:
                q(f"the {what} of {describe(n)}", ask)

    def ask_children(self, node, label):
        q = self.question
        count = q(f"the child count of {label}", lambda: node.childCount)
        if count is None or count < 0:
            return
        for i in sorted({-1, count, count + 1, 2 ** 31 - 1, -2 ** 31, self.rng.randint(-3, count + 3)}):
            child = q(f"child {i} of {label}", lambda: node.getChildAtIndex(i))
            if not 0 <= i < count:
                # The program's own objects may have gained a child since the count.
                if child is not None and i < 0:
                    self.inconsistent(label, f"has a child at index {i}: {describe(child)}")
                continue
            if child is None:
                continue
            index = q(f"the index in parent of {describe(child)}", child.getIndexInParent)
            parent = q(f"the parent of {describe(child)}", lambda: child.parent)
            again = q(f"the child count of {label}", lambda: node.childCount)
            if index is not None and index >= 0 and parent == node and again == count and index != i:
                self.inconsistent(label, f"child {i}, {describe(child)}, says its index in its parent is {index}")

    def ask_component(self, node, label):
        q, rng = self.question, self.rng
        component = q(f"the component of {label}", node.queryComponent)
        if component is None:
            return
        for coords in COORDS:
            extents = q(f"the extents of {label}", lambda: component.getExtents(coords))
            box = (extents.x, extents.y, extents.width, extents.height) if extents else (0, 0, 100, 100)
            for _ in range(3):
                px = box[0] + rng.randint(-20, box[2] + 20)
                py = box[1] + rng.randint(-20, box[3] + 20)
                q(f"the object at ({px}, {py}) in {label}", lambda: component.getAccessibleAtPoint(px, py, coords))
                q(f"contains ({px}, {py}) in {label}", lambda: component.contains(px, py, coords))
            q(f"the position of {label}", lambda: component.getPosition(coords))
        for what, ask in [("size", component.getSize), ("layer", component.getLayer),
                          ("z-order", component.getMDIZOrder), ("alpha", component.getAlpha)]:
            q(f"the {what} of {label}", ask)
        if rng.random() < 0.1 and node != self.program.quit:
            q(f"the focus to {label}", component.grabFocus)

    def text_state(self, node, label):
        text = self.question(f"the text of {label}", node.queryText)
        if text is None:
            return None, None, None
        count = self.question(f"the character count of {label}", lambda: text.characterCount)
        whole = self.question(f"the whole text of {label}", lambda: text.getText(0, -1))
        return text, count, whole

    def check_piece(self, label, what, answer, whole, count):
        """A piece of text (text, start, end) is empty over [-1, -1) or is the text's own
        characters from start to end."""
        if answer is None or whole is None:
            return
        piece, start, end = answer
        if not atspibus.piece_lies_on_its_offsets(piece, start, end, whole):
            self.inconsistent(label, f"{what} is {piece!r} over [{start}, {end}) of the text {whole!r}")

    def ask_text(self, node, label):
        q, rng = self.question, self.rng
        text, count, whole = self.text_state(node, label)
        if text is None or count is None or whole is None:
            return
        offsets = [rng.randint(-3, count + 3) for _ in range(2)] + [rng.choice([-1, -2, count, 2 ** 31 - 1])]
        answers = []
        for offset in offsets:
            for boundary in BOUNDARIES:
                for name, ask in [("at", text.getTextAtOffset), ("before", text.getTextBeforeOffset),
                                  ("after", text.getTextAfterOffset)]:
                    what = f"the text {name} offset {offset} by boundary {boundary}"
                    answers.append((what, q(f"{what} of {label}", lambda: ask(offset, boundary))))
            for granularity in GRANULARITIES:
                what = f"the string at offset {offset} by granularity {granularity}"
                answers.append((what, q(f"{what} of {label}",
                                        lambda: text.getStringAtOffset(offset, granularity))))
            for coords in COORDS:
                q(f"the extents of character {offset} of {label}",
                  lambda: text.getCharacterExtents(offset, coords))
            q(f"character {offset} of {label}", lambda: text.getCharacterAtOffset(offset))
            q(f"the attribute run at {offset} of {label}", lambda: text.getAttributeRun(offset))
        start, end = rng.randint(-3, count + 3), rng.randint(-3, count + 3)
        q(f"the text from {start} to {end} of {label}", lambda: text.getText(start, end))
        for coords in COORDS:
            q(f"the extents of range {start} to {end} of {label}",
              lambda: text.getRangeExtents(start, end, coords))
            box = q(f"the extents of {label}", lambda: node.queryComponent().getExtents(coords))
            if box is None:
                continue
            for _ in range(3):
                px, py = box.x + rng.randint(-10, box.width + 10), box.y + rng.randint(-10, box.height + 10)
                at = q(f"the offset at ({px}, {py}) of {label}", lambda: text.getOffsetAtPoint(px, py, coords))
                if at is not None and not -1 <= at <= count:
                    self.inconsistent(label, f"the offset at ({px}, {py}) is {at}, of {count} characters")
        q(f"the default attributes of {label}", text.getDefaultAttributes)
        # Judged only when the text stayed the same across the questions (typing may change it).
        _, count_after, whole_after = self.text_state(node, label)
        if (count_after, whole_after) != (count, whole) or len(whole) != count:
            return
        for what, answer in answers:
            self.check_piece(label, what, answer, whole, count)

    def ask_text_set(self, node, label):
        q, rng = self.question, self.rng
        text, count, whole = self.text_state(node, label)
        if text is None or count is None:
            return
        for offset in [rng.choice([-3, -1, count + 1, count + 3, 2 ** 31 - 1]), rng.randint(0, count)]:
            q(f"the caret to {offset} in {label}", lambda: text.setCaretOffset(offset))
            caret = q(f"the caret of {label}", lambda: text.caretOffset)
            now = q(f"the character count of {label}", lambda: text.characterCount)
            if caret is not None and now is not None and not 0 <= caret <= now:
                self.inconsistent(label, f"the caret is at {caret} of {now} characters after a move to {offset}")
        for _ in range(2):
            index = rng.choice([-1, 0, 0, 1, 5])
            start, end = rng.randint(-3, count + 3), rng.randint(-3, count + 3)
            kind = rng.choice(["set", "add", "remove"])
            if kind == "set":
                q(f"selection {index} to [{start}, {end}) in {label}", lambda: text.setSelection(index, start, end))
            elif kind == "add":
                q(f"a selection [{start}, {end}) in {label}", lambda: text.addSelection(start, end))
            else:
                q(f"no selection {index} in {label}", lambda: text.removeSelection(index))
            selections = q(f"the selection count of {label}", text.getNSelections)
            now = q(f"the character count of {label}", lambda: text.characterCount)
            if selections is None or now is None:
                continue
            for i in range(-1, selections + 2):
                got = q(f"selection {i} of {label}", lambda: text.getSelection(i))
                if got is not None and 0 <= i < selections and not 0 <= min(got) <= max(got) <= now:
                    self.inconsistent(label, f"selection {i} is {got} of {now} characters")

    def ask_editable(self, node, label):
        q, rng = self.question, self.rng
        _, count, _ = self.text_state(node, label)
        editable = q(f"the editable text of {label}", node.queryEditableText)
        if editable is None or count is None:
            return
        start, end = rng.randint(-3, count + 3), rng.randint(-3, count + 3)
        digits = "".join(rng.choice("0123456789.-_ ") for _ in range(rng.randint(0, 8)))
        kind = rng.choice(["insert", "delete", "contents"])
        if kind == "insert":
            q(f"insert {digits!r} at {start} into {label}", lambda: editable.insertText(start, digits, len(digits)))
        elif kind == "delete":
            q(f"delete [{start}, {end}) of {label}", lambda: editable.deleteText(start, end))
        else:
            q(f"the text {digits!r} into {label}", lambda: editable.setTextContents(digits))

    def ask_value(self, node, label):
        q, rng = self.question, self.rng
        value = q(f"the value of {label}", node.queryValue)
        if value is None:
            return
        low = q(f"the minimum of {label}", lambda: value.minimumValue)
        high = q(f"the maximum of {label}", lambda: value.maximumValue)
        q(f"the step of {label}", lambda: value.minimumIncrement)
        if low is None or high is None:
            return
        wanted = rng.choice([low - 1, high + 1, low - 1e9, high + 1e9] + ODD_VALUES +
                            [rng.uniform(low, high) if math.isfinite(high - low) else 0])
        q(f"the value of {label} to {wanted!r}", lambda: setattr(value, "currentValue", wanted))
        current = q(f"the value of {label}", lambda: value.currentValue)
        low = q(f"the minimum of {label}", lambda: value.minimumValue)
        high = q(f"the maximum of {label}", lambda: value.maximumValue)
        if None not in (current, low, high) and low <= high and not low <= current <= high:
            self.inconsistent(label, f"the value is {current!r} of {low!r} to {high!r} after setting {wanted!r}")

    def ask_action(self, node, label):
        q, rng = self.question, self.rng
        action = q(f"the actions of {label}", node.queryAction)
        if action is None:
            return
        count = q(f"the action count of {label}", lambda: action.nActions)
        if count is None:
            return
        for i in range(-1, count + 2):
            for what, ask in [("name", action.getName), ("description", action.getDescription),
                              ("key binding", action.getKeyBinding)]:
                q(f"the {what} of action {i} of {label}", lambda: ask(i))
        for i in [-1, count, count + 7]:
            q(f"action {i} of {label}", lambda: action.doAction(i))
        # A real action now and then, never Quit's: the run ends the program through it at the end.
        if count and rng.random() < 0.15 and node != self.program.quit:
            i = rng.randrange(count)
            name = q(f"the name of action {i} of {label}", lambda: action.getName(i))
            self.step(f"  action {i} ({name}) of {label}")
            q(f"action {i} of {label}", lambda: action.doAction(i))

    def ask_image(self, node, label):
        q = self.question
        image = q(f"the image of {label}", node.queryImage)
        if image is None:
            return
        for what, ask in [("description", lambda: image.imageDescription), ("locale", lambda: image.imageLocale),
                          ("size", image.getImageSize)] + \
                         [(f"extents {c}", lambda c=c: image.getImageExtents(c)) for c in COORDS] + \
                         [(f"position {c}", lambda c=c: image.getImagePosition(c)) for c in COORDS]:
            q(f"the image {what} of {label}", ask)

    def ask_selection(self, node, label):
        q, rng = self.question, self.rng
        selection = q(f"the selection of {label}", node.querySelection)
        count = q(f"the child count of {label}", lambda: node.childCount)
        if selection is None or count is None:
            return
        selected = q(f"the selected count of {label}", lambda: selection.nSelectedChildren) or 0
        for i in [-1, selected, selected + 1]:
            q(f"selected child {i} of {label}", lambda: selection.getSelectedChild(i))
        for i in [-1, count, count + 1, rng.randint(-2, count + 2)]:
            q(f"whether child {i} of {label} is selected", lambda: selection.isChildSelected(i))
        i = rng.choice([-1, count, count + 5])
        q(f"child {i} of {label} selected", lambda: selection.selectChild(i))
        q(f"child {i} of {label} deselected", lambda: selection.deselectChild(i))

    def ask_table(self, node, label):
        q, rng = self.question, self.rng
        table = q(f"the table of {label}", node.queryTable)
        if table is None:
            return
        rows = q(f"the row count of {label}", lambda: table.nRows) or 0
        columns = q(f"the column count of {label}", lambda: table.nColumns) or 0
        cells = [(-1, 0), (0, -1), (rows, 0), (0, columns), (rng.randint(-2, rows + 2), rng.randint(-2, columns + 2))]
        for r, c in cells:
            q(f"cell ({r}, {c}) of {label}", lambda: table.getAccessibleAt(r, c))
            q(f"the index of cell ({r}, {c}) of {label}", lambda: table.getIndexAt(r, c))
        for i in [-1, rows, rng.randint(0, max(rows - 1, 0))]:
            q(f"the description of row {i} of {label}", lambda: table.getRowDescription(i))
            q(f"whether row {i} of {label} is selected", lambda: table.isRowSelected(i))
        for i in [-1, columns]:
            q(f"the description of column {i} of {label}", lambda: table.getColumnDescription(i))

    # The run.

