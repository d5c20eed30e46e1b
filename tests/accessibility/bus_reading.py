"""The program as a screen reader reads it, through the accessibility bus.

Starts the program on a demo database, drives it by the keyboard (xdotool)
and reads it the way a screen reader does: the frame, the toolbar buttons
and the menus by their captions, the producer list's rows and the
worksheet's fields and crop-history cells by their text, and where the
keyboard focus is reported to be.

Usage: bus_reading.py TUVARY DATABASE
"""
import os
import sqlite3
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

program, database = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def pause(seconds):
    """Waits while the bus's events come in."""
    deadline = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_for(find, seconds=15):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = find()
        if found:
            return found
        pause(0.2)
    return None


def descendants(node, depth=0, limit=14):
    """Every accessible below node, not descending into tables' cells."""
    if node is None or depth > limit:
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is None:
            continue
        yield child
        if child.getRole() != pyatspi.ROLE_TABLE:
            yield from descendants(child, depth + 1, limit)


def find(node, role, name=None):
    for child in descendants(node):
        if child.getRole() == role and (name is None or child.name == name):
            return child
    return None


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Tuvary":
            return app
    return None


def table_cells(table):
    cells = table.queryTable()
    return [[cells.getAccessibleAt(row, column) for column in range(cells.nColumns)] for row in range(cells.nRows)]


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)
    pause(0.6)


focused = []


def on_focus(event):
    if event.detail1 == 1:
        focused.append((event.source.getRoleName(), event.source.name))


with sqlite3.connect("file:%s?mode=ro" % database, uri=True) as db:
    first, last, ssn, state, county = db.execute(
        "SELECT first_name, last_name, ssn_taxid, state_code, county_code FROM producer_info "
        "WHERE EXISTS (SELECT 1 FROM farm_info WHERE farm_info.ssn_taxid = producer_info.ssn_taxid "
        "AND stat_code = state_code AND farm_info.county_code = producer_info.county_code) "
        "ORDER BY ssn_taxid LIMIT 1").fetchone()
    producers = db.execute("SELECT COUNT(*) FROM producer_info").fetchone()[0]
    years = [str(y) for (y,) in db.execute(
        "SELECT year FROM farm_info WHERE ssn_taxid = ? AND stat_code = ? AND county_code = ? ORDER BY year",
        (ssn, state, county))]
    same_name = db.execute("SELECT COUNT(*) FROM producer_info WHERE last_name = ?", (last,)).fetchone()[0]

environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
# The bus must stand before the program starts, or it never finds it.
pyatspi.Registry.getDesktop(0)
process = subprocess.Popen([program], env=environment)
try:
    app = wait_for(application)
    check(app is not None, "the program shows on the accessibility bus")
    if app is None:
        sys.exit(1)
    frame = wait_for(lambda: find(app, pyatspi.ROLE_FRAME, "Tuvary Program"))
    check(frame is not None, "the frame is read by its title, Tuvary Program")
    width, height = (int(size) for size in os.environ["TUVARY_TEST_SCREEN"].split("x"))
    extents = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    # Nothing maximizes it here (no window manager): it covers the screen itself.
    check((extents.width, extents.height) == (width, height),
          "the frame covers the %dx%d screen (%dx%d)" % (width, height, extents.width, extents.height))

    button = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Select Producer")
    check(button is not None, "the toolbar button is read by its tool-tip, Select Producer")
    names = [child.name for child in descendants(frame) if child.getRole() == pyatspi.ROLE_MENU_ITEM]
    check("File" in names and "Producer" in names and "Exit" in names and "New Producer" in names,
          "the menus and their items are read by their captions: %s" % names[:8])
    check(not any(name.startswith(("m_", "w_", "dw_")) for child in descendants(frame) for name in [child.name]),
          "no system name is read out")

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    # No window manager gives the frame the keyboard: hand it over directly.
    subprocess.run(["xdotool", "search", "--name", "^Tuvary Program$", "windowfocus", "--sync"], check=True)
    pause(0.5)
    check(frame.getState().contains(pyatspi.STATE_ACTIVE), "the frame has the keyboard")
    # Producer > Select Producer by its access letters.
    # Each key once the program has taken the one before, however busy the
    # machine; a key the menu was not yet up for is tried again.
    for _ in range(3):
        key("alt+p")
        wait_for(lambda: focused and focused[-1][0] == "menu item", seconds=5)
        pause(0.5)
        key("s")
        if wait_for(lambda: focused and focused[-1] == ("text", "Find:"), seconds=5):
            break
        key("Escape")
        key("Escape")
    selection = wait_for(lambda: find(frame, pyatspi.ROLE_TABLE, "Producers"))
    check(selection is not None, "the producer list is a table named Producers")
    if selection is not None:
        table = selection.queryTable()
        captions = [table.getColumnDescription(column) for column in range(table.nColumns)]
        check(table.nRows == producers, "the list has a row for each of the %d producers (%d)" % (producers, table.nRows))
        check(captions[:3] == ["First Name", "Last Name", "Company Name"], "its columns carry the captions: %s" % captions)
        rows = [[cell.name for cell in row] for row in table_cells(selection)]
        check([first, last] in [row[:2] for row in rows], "the row of %s %s is read by its text" % (first, last))
    check(find(frame, pyatspi.ROLE_TEXT, "Find:") is not None, "the Find box is read by its label")
    check(bool(focused) and focused[-1] == ("text", "Find:"), "the focus is reported in the Find box (%s)" % focused[-1:])

    # Find the producer by typing the name, and open the worksheet with Enter.
    subprocess.run(["xdotool", "type", "--delay", "80", last], check=True)
    if selection is not None:
        wait_for(lambda: selection.queryTable().nRows == same_name, seconds=5)
        check(selection.queryTable().nRows == same_name, "typing the name narrows the list to %d row(s)" % same_name)
    key("Down")
    wait_for(lambda: focused and focused[-1][0] == "table cell")
    check(bool(focused) and focused[-1] == ("table cell", first), "the focus is reported on %s's row (%s)" % (first, focused[-1:]))
    key("Return")
    header = wait_for(lambda: find(frame, pyatspi.ROLE_FORM, "Producer"))
    check(header is not None, "the worksheet's header is a form named Producer")
    if header is not None:
        fields = {child.name: child for child in descendants(header)}
        check("Last Name" in fields and fields["Last Name"].getRole() == pyatspi.ROLE_TEXT,
              "each header field is a labelled text: %s" % sorted(fields)[:6])
        if "Last Name" in fields:
            text = fields["Last Name"].queryText()
            check(text.getText(0, -1) == last, "the Last Name field reads %s" % last)
        editable = fields.get("First Name") and fields["First Name"].getState().contains(pyatspi.STATE_EDITABLE)
        check(bool(editable), "the First Name field is editable")
    history = wait_for(lambda: find(frame, pyatspi.ROLE_TABLE, "Crop History"))
    check(history is not None, "the crop history is a table named Crop History")
    if history is not None:
        shown = [row[0].name for row in table_cells(history)]
        check(shown == years, "its first column reads the crop years %s (%s)" % (years, shown))
        grid = history.queryTable()
        captions = [grid.getColumnDescription(column) for column in range(grid.nColumns)]
        check(captions[:3] == ["Year", "Liability", "Premium"], "its columns carry the captions: %s" % captions)
    wait_for(lambda: focused and focused[-1] == ("text", "First Name"), seconds=5)
    # The keyboard is in the header's First Name, and so says the bus: not
    # the crop history's current cell.
    check(bool(focused) and focused[-1] == ("text", "First Name"),
          "the focus is reported in the header's First Name (%s)" % (focused[-3:],))
    if history is not None:
        cells = [cell for row in table_cells(history) for cell in row]
        check(not any(cell.getState().contains(pyatspi.STATE_FOCUSED) for cell in cells),
              "no crop-history cell is reported focused")
        # Shift+Tab before the first field goes to the crop history.
        key("shift+Tab")
        wait_for(lambda: focused and focused[-1][0] == "table cell", seconds=5)
        check(bool(focused) and focused[-1] == ("table cell", years[0]),
              "Shift+Tab reports the crop history's first cell, %s (%s)" % (years[0], focused[-1:]))
        key("Tab")
        wait_for(lambda: focused and focused[-1][1] != years[0], seconds=5)
        check(bool(focused) and focused[-1][0] == "table cell" and focused[-1][1] != years[0],
              "Tab moves on to the next cell of the crop history (%s)" % (focused[-1:],))
finally:
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
