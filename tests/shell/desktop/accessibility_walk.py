#!/usr/bin/python3
"""Every window of the program as a screen reader sees it, over AT-SPI, and every control's
action pressed.

On an Xvfb display and a private session bus of its own (with the accessibility bus that D-Bus
starts there), a window manager and the stand-in tray host of desktop_test.py, starts Tonlark on
the simulated audio system with accessibility on, with stand-ins for the browser opener and the
desktop's sound settings first on its PATH that note each start. Opens the panel from its tray
item, then the rest through the panel's and the windows' own controls, by their accessible
actions: the sample mix, the panel's options page, the mixer window on each page of its sidebar
(with its inspector, its output settings, a saved scene and the Calls setup) and the diagnostics
window. In each window:

- every interactive control (button, switch, check box, slider, text field, menu item, page tab,
  list item that acts) has a role and a name that reads as the thing it acts on;
- a control that is drawn disabled reads as disabled and offers no action;
- every enabled control is pressed once and must do what a click does: a check box or switch
  changes its checked state (and is put back), a slider takes a value, and any other control
  changes what the window shows, opens a window or a menu, or starts an outside program. What a
  press opened is closed again as its user would (Escape, Cancel, Close), a chosen segment or
  preset is chosen again;
- the controls that need an order of their own are pressed in it: Sound settings and the web links
  start the stand-ins with the address each names; the session reset and a scene's Delete ask
  first, Cancel changes nothing and the confirmed one acts; Copy report says so; Quit, pressed
  last with an app under control, ends the program with status 0 and removes the session marker.

Prints the counts per window and in all (controls, actions pressed, unnamed, dead) and fails on
any unnamed control, dead action, control never pressed or unexpected output.

    accessibility_walk.py --program tonlark
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test  # noqa: E402
from desktop_test import ITEM, WATCHER, Desktop, Failure, read, wait_for  # noqa: E402

pyatspi = None  # imported once the private bus is up: the client reads the bus address at import

# The controls the walk presses on purpose, in its own order, with the effect each must have.
SPECIAL = {"Open Mixer", "Open Mixer\u2026", "Tonlark settings", "Back", "Settings\u2026", "Support diagnostics\u2026",
           "Quit Tonlark", "Output settings", "Done", "Add preset", "Cancel", "Mixer", "Scenes", "Automation",
           "History", "Settings", "Apps by output", "Master & devices", "Recent audio history", "Recent audio history\u2026",
           "Choose apps in Mixer\u2026", "Mute master", "Unmute master", "Enable sound discovery", "App Details",
           "Close app details"}

# The buttons that close what a press opened.
CLOSERS = ("Close", "Cancel", "Done")
# Stand-ins that note each start: the browser opener and the desktop's settings.
OUTSIDE = ("xdg-open", "gnome-control-center")
WATCHED = ()
FLIPS = ()

SIDEBAR = ["Mixer", "Scenes", "Automation", "History", "Settings"]
# A name that ends on one of these words lost the thing it names (an empty application name).
DANGLING = (" for", " of", " to", " from", " on", ":", "\u2014", "-")


def watched():
    return (pyatspi.STATE_CHECKED, pyatspi.STATE_SELECTED, pyatspi.STATE_ENABLED, pyatspi.STATE_EXPANDED)


def chosen_one(acc):
    return bool({pyatspi.STATE_SELECTED, pyatspi.STATE_CHECKED} & states(acc))


def steady(name):
    return re.sub(r"[0-9]+ seconds? ago|[0-9]+", "#", name).replace("just now", "#")


def key(frame_name, acc):
    """A control as the walk counts it: its window, role and name, with counts in the name that
    run on by themselves ("made a sound 3 seconds ago") left out."""
    return frame_name, acc.getRoleName(), steady(acc.name)


def window_of(acc):
    """The name of the window that holds `acc`."""
    while acc.parent is not None and acc.parent.getRole() != pyatspi.ROLE_APPLICATION:
        acc = acc.parent
    return acc.name


def x_window(walk, frame):
    """The X window that shows `frame`: the program's windows share their title."""
    x, y, w, h = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    best, overlap = None, 0
    for window in walk.desktop.window_ids():
        left, top, width, height = walk.desktop.absolute_place(window)
        area = max(0, min(x + w, left + width) - max(x, left)) * max(0, min(y + h, top + height) - max(y, top))
        if area > overlap:
            best, overlap = window, area
    return best


def escape(walk, frame):
    """Escape in the window of `frame`, as its user would press it."""
    window = x_window(walk, frame)
    if window is None:
        walk.desktop.xdotool("key", "Escape")
        return
    walk.desktop.xdotool("windowactivate", "--sync", window)
    walk.desktop.xdotool("key", "--window", window, "Escape")


def roles():
    return {
        pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
        pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_ENTRY,
        pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_MENU_ITEM,
        pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_PAGE_TAB,
        pyatspi.ROLE_LINK, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TEXT,
    }


def states(acc):
    return set(acc.getState().getStates())


def actions(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(acc, name="Press"):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            action.doAction(i)
            return True
    return False


def shown(acc):
    """The object and every shown object under it, depth first."""
    try:
        if pyatspi.STATE_SHOWING not in states(acc):
            return
    except Exception:  # an object that went while it was read
        return
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from shown(child)


def is_interactive(acc):
    role = acc.getRole()
    if role not in roles():
        return False
    if role == pyatspi.ROLE_TEXT:
        return pyatspi.STATE_EDITABLE in states(acc)
    if role == pyatspi.ROLE_LIST_ITEM:
        return any(a not in ("SetFocus",) for a in actions(acc))
    return True


class Walk:
    def __init__(self, desktop, pid):
        self.desktop = desktop
        self.pid = pid
        self.problems = []
        self.counts = []
        self.seen = {}
        self.pressed = set()
        self.launched = None

    def app(self):
        desk = pyatspi.Registry.getDesktop(0)
        for i in range(desk.childCount):
            app = desk.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return app
            except Exception:
                continue
        return None

    def frames(self):
        app = self.app()
        if app is None:
            return []
        found = []
        for i in range(app.childCount):
            frame = app.getChildAtIndex(i)
            if frame is not None and (pyatspi.STATE_SHOWING in states(frame) or frame.getRole() in (
                    pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU, pyatspi.ROLE_WINDOW)):
                found.append(frame)
        return found

    def find(self, name, role=None, within=None):
        """The first shown object of that name (and role), in `within` or in any window."""
        for frame in ([within] if within is not None else self.frames()):
            for acc in shown(frame):
                if acc.name == name and (role is None or acc.getRole() == role):
                    return acc
        return None

    def wait_find(self, what, name, role=None, within=None, timeout=10.0):
        return wait_for(what, lambda: self.find(name, role, within), timeout)

    def frame_with(self, name, role=None):
        for frame in self.frames():
            if self.find(name, role, frame) is not None:
                return frame
        return None

    def problem(self, window, text):
        self.problems.append("%s: %s" % (window, text))

    def check_names(self, window, frame):
        """Every shown interactive control of the window has a role and a whole name."""
        controls = [acc for acc in shown(frame) if is_interactive(acc)]
        unnamed = 0
        disabled = 0
        for acc in controls:
            name = (acc.name or "").strip()
            role = acc.getRoleName()
            if not role or role == "unknown":
                self.problem(window, "a control without a role, named %r" % name)
            if not name:
                unnamed += 1
                parent = acc.parent
                self.problem(window, "an unnamed %s (in %s %r)" % (role, parent.getRoleName() if parent else "?",
                                                                   parent.name if parent else ""))
            elif name.endswith(DANGLING) or "undefined" in name or "[object" in name or "NaN" in name:
                unnamed += 1
                self.problem(window, "the %s %r names nothing" % (role, name))
            if pyatspi.STATE_ENABLED not in states(acc):
                disabled += 1
                if [a for a in actions(acc) if a != "SetFocus"]:
                    self.problem(window, "the disabled %s %r offers %r" % (role, name, actions(acc)))
        self.counts.append((window, len(controls), unnamed, disabled))
        for acc in controls:
            if pyatspi.STATE_ENABLED in states(acc) and [a for a in actions(acc) if a != "SetFocus"]:
                self.seen.setdefault(key(frame.name, acc), (window, actions(acc)))
        return controls

    def flip(self, window, frame, acc):
        """Toggle (or Press) on a check box or switch changes its checked state; again puts it back."""
        name = acc.name
        before = pyatspi.STATE_CHECKED in states(acc)
        if not press(acc, "Toggle") and not press(acc):
            self.problem(window, "the %s %r has no Press or Toggle action" % (acc.getRoleName(), name))
            return

        def checked():  # the control as it is now: a change can make the page anew
            now = self.find(name, acc.getRole(), frame)
            return None if now is None else pyatspi.STATE_CHECKED in states(now)
        try:
            wait_for("%r to change" % name, lambda: checked() == (not before), 5.0)
        except Failure:
            self.problem(window, "Press on the %s %r changes nothing" % (acc.getRoleName(), name))
            return
        now = self.find(name, acc.getRole(), frame)
        press(now, "Toggle") or press(now)
        try:
            wait_for("%r to be put back" % name, lambda: checked() == before, 5.0)
        except Failure:
            self.problem(window, "Press on the %s %r does not put it back" % (acc.getRoleName(), name))

    def slide(self, window, frame, acc):
        """A value set over AT-SPI is the slider's value; the old one is then put back."""
        value = acc.queryValue()
        old = value.currentValue
        low, high = value.minimumValue, value.maximumValue
        if high <= low:
            high = low + 1.0 if old <= low + 0.5 else old  # Qt can report a maximum of 0
        target = low + (high - low) * (0.25 if old > low + (high - low) / 2 else 0.75)
        value.currentValue = target
        try:
            wait_for("%r's value" % acc.name, lambda: abs(acc.queryValue().currentValue - old) > 1e-6, 5.0)
        except Failure:
            self.problem(window, "the slider %r keeps %r when set to %r" % (acc.name, old, target))
            return
        value.currentValue = old

    def opens(self, window, control, what, opened, timeout=10.0):
        """Press on `control` must bring `opened()` about."""
        acc = self.find(control) if isinstance(control, str) else control
        if acc is None:
            raise Failure("%s: no control %r among %r" % (window, control, [
            [a.name for a in shown(f) if is_interactive(a)][:8] for f in self.frames()]))
        self.pressed.add(key(window_of(acc), acc))
        if not press(acc):
            self.problem(window, "%r has no Press action" % acc.name)
            return None
        try:
            return wait_for(what, opened, timeout)
        except Failure:
            self.problem(window, "Press on %r did not open %s" % (acc.name, what))
            return None

    def opens_menu(self, window, control, close=True):
        """Press on `control` opens its menu, a window of its own; Escape closes it again."""
        count = len(self.desktop.windows())
        if self.opens(window, control, "its menu", lambda: len(self.desktop.windows()) > count) is None:
            return False
        if close:
            self.desktop.xdotool("key", "Escape")
            wait_for("the menu to close", lambda: len(self.desktop.windows()) == count, 5.0)
        return True

    def scene(self, frame):
        """What a user could see change: each shown object of the window with its role, name and
        state, the program's other windows (its platform menus among them) and the outside
        programs it ran."""
        seen = collections.Counter()
        for other in self.frames():
            seen[("window", other.name, ())] += 1
        for acc in shown(frame):
            try:
                held = states(acc)
                # Counts in names run on by themselves ("made a sound 3 seconds ago").
                seen[(acc.getRoleName(), steady(acc.name),
                      tuple(s for s in WATCHED if s in held))] += 1
            except Exception:  # an object that went while it was read
                continue
        return seen, len(self.desktop.windows()), read(self.launched)

    @staticmethod
    def changes(before, after):
        gone = before[0] - after[0]
        new = after[0] - before[0]
        return gone, new, after[1] - before[1], after[2][len(before[2]):]

    def press_rest(self, window, frame, skip=(), reopen=None):
        """Press on every control of the window not pressed yet must change what is shown; what
        it opened is then closed again with Escape, and a change is pressed back. The window is
        read again after a press that left it changed."""
        tried = set()
        queue = []
        while True:
            if reopen is not None and not self.still(frame):
                frame = reopen()  # the press closed the panel (it opened the mixer window)
                queue = []
            if not queue:
                queue = self.controls(frame, skip, tried)
                if not queue:
                    return
            acc = queue.pop(0)
            try:
                name, role = acc.name, acc.getRoleName()
                pressed = key(frame.name, acc)
                if pressed in tried or pressed in self.pressed or not self.still(acc):
                    continue
            except Exception:  # an object that went with a change: read the window again
                queue = []
                continue
            tried.add(pressed)
            self.pressed.add(pressed)
            if acc.getRole() in FLIPS:
                self.flip(window, frame, acc)
                continue
            if acc.getRole() == pyatspi.ROLE_SLIDER:
                self.slide(window, frame, acc)
                continue
            before = self.scene(frame)
            press(acc)
            try:
                wait_for("Press on %r to act" % name,
                         lambda: (lambda now: now if any(self.changes(before, now)) else None)(self.scene(frame)),
                         5.0)
            except Failure:
                self.problem(window, "Press on the %s %r changes nothing" % (role, name))
                continue
            if not self.undo(window, frame, acc, before):
                queue = []

    def controls(self, frame, skip, tried):
        """The window's enabled controls with an action that are still to be pressed."""
        found = []
        for acc in shown(frame):
            try:
                if not is_interactive(acc) or acc.name in skip:
                    continue
                role = acc.getRoleName()
                if role in ("menu item", "check menu item") or key(frame.name, acc) in tried \
                        or key(frame.name, acc) in self.pressed:
                    continue
                if chosen_one(acc) and acc.getRole() in (pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_PUSH_BUTTON):
                    continue  # the chosen segment or preset: chosen again after another one
                if pyatspi.STATE_ENABLED not in states(acc):
                    continue
                if "Press" in actions(acc) or acc.getRole() == pyatspi.ROLE_SLIDER:
                    found.append(acc)
            except Exception:  # an object that went while it was read
                continue
        return found

    def undo(self, window, frame, acc, before):
        """Closes what a press opened, as its user would: Escape for a menu, a popover or a
        dialog, else the button that closes it; a toggle is pressed again. A press that moved on
        to another state (Pause control to Resume) is left there: its successor is pressed next."""
        gone, new, windows, launched = self.changes(before, self.scene(frame))
        # A segment or preset: the one chosen before is chosen again.
        chosen = self.previously_chosen(frame, gone, new)
        opened = [n for role, n, _ in new if role in ("popup menu", "dialog", "alert", "menu")]
        closer = [n for role, n, _ in new if role == "push button" and n in CLOSERS]
        if launched:
            return True  # an outside program started: nothing of the program's own to put back
        if windows > 0:
            self.desktop.xdotool("key", "Escape")
        elif closer:
            press(self.find(closer[0], pyatspi.ROLE_PUSH_BUTTON))
        elif opened:
            escape(self, frame)
        elif chosen is not None:
            press(chosen)
            self.pressed.add(key(frame.name, chosen))
        else:
            return False  # a state moved on (Pause control to Resume): what it shows now is pressed in turn
        try:
            wait_for("the window as it was", lambda: not any(self.changes(before, self.scene(frame))[:3]), 5.0)
            return True
        except Failure:
            gone, new, windows, launched = self.changes(before, self.scene(frame))
            print("note: not as it was after %r: gone %r new %r windows %+d" % (
                acc.name, sorted(gone)[:6], sorted(new)[:6], windows))
            return False

    def previously_chosen(self, frame, gone, new):
        """The segment or preset that a press unchose, found by what went and came."""
        picked = (pyatspi.STATE_CHECKED, pyatspi.STATE_SELECTED)
        for role, name, held in gone:
            if role not in ("page tab", "push button") or not set(picked) & set(held):
                continue
            if (role, name, tuple(x for x in held if x not in picked)) in new:
                return self.find(name, pyatspi.ROLE_PAGE_TAB if role == "page tab" else pyatspi.ROLE_PUSH_BUTTON,
                                 frame)
        return None

    @staticmethod
    def still(acc):
        try:
            return pyatspi.STATE_SHOWING in states(acc) and pyatspi.STATE_ENABLED in states(acc)
        except Exception:
            return False

    def visit(self, window, frame, skip=(), reopen=None):
        self.check_names(window, frame)
        self.press_rest(window, frame, SPECIAL | set(skip), reopen)


def start(desktop, program):
    desktop.start_display()
    desktop.start_window_manager()
    watcher = desktop.start([sys.executable, desktop_test.__file__, "--watcher",
                             desktop.env["DBUS_SESSION_BUS_ADDRESS"]], stdout=subprocess.PIPE, text=True)
    if watcher.stdout.readline().strip() != "ready":
        raise Failure("the stand-in tray host did not start")
    folder, env = desktop.profile("walk")
    env = dict(env, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    log_path = os.path.join(folder, "tonlark.log")
    launched = os.path.join(folder, "launched.txt")
    stand_ins = os.path.join(folder, "bin")
    os.makedirs(stand_ins)
    for program in OUTSIDE:
        path = os.path.join(stand_ins, program)
        with open(path, "w") as f:
            f.write('#!/bin/sh\necho "%s $*" >> "%s"\n' % (program, launched))
        os.chmod(path, 0o755)
    env["PATH"] = stand_ins + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    process = desktop.tonlark(env, log_path)
    return process, folder, log_path, launched


def run(desktop, program):
    global pyatspi, WATCHED
    import dbus
    began = time.monotonic()
    process, folder, log_path, launched = start(desktop, program)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = desktop.env["DBUS_SESSION_BUS_ADDRESS"]
    os.environ["DISPLAY"] = desktop.env["DISPLAY"]
    os.environ["XDG_RUNTIME_DIR"] = desktop.env["XDG_RUNTIME_DIR"]
    import pyatspi as client
    pyatspi = client
    WATCHED = watched()
    global FLIPS
    FLIPS = (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_RADIO_BUTTON,
             pyatspi.ROLE_CHECK_MENU_ITEM)

    bus = dbus.bus.BusConnection(desktop.env["DBUS_SESSION_BUS_ADDRESS"])
    watcher = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    items = wait_for("the tray item", lambda: [str(i) for i in watcher.Get(
        WATCHER, "RegisteredStatusNotifierItems", dbus_interface=dbus.PROPERTIES_IFACE)], 20.0)
    item = bus.get_object(items[0].split("/")[0], "/StatusNotifierItem")

    walk = Walk(desktop, process.pid)
    walk.launched = launched
    wait_for("the program on the accessibility bus", walk.app, 20.0)
    panel = show_panel(walk, item)

    # The panel. Nothing is under control in a fresh profile: "Pause control" is drawn disabled.
    pause = walk.find("Pause control", pyatspi.ROLE_PUSH_BUTTON, panel)
    if pause is None:
        raise Failure("the panel shows no Pause control")
    if pyatspi.STATE_ENABLED in states(pause) or pyatspi.STATE_SENSITIVE in states(pause):
        walk.problem("panel", "the disabled Pause control reads as enabled")
    walk.visit("panel", panel, skip=("Try a sample mix", "Audio session actions", "Scenes", "Apps by output"))
    mute = walk.find("Mute master", pyatspi.ROLE_PUSH_BUTTON, panel)
    if mute is not None:
        walk.opens("panel", mute, "the master muted", lambda: walk.find("Unmute master", within=panel))
        walk.opens("panel", "Unmute master", "the master unmuted", lambda: walk.find("Mute master", within=panel))
    walk.opens_menu("panel", walk.find("Scenes", pyatspi.ROLE_PUSH_BUTTON, panel) or "Scenes")
    sample_mix(walk, item)
    panel = show_panel(walk, item)
    session_reset(walk, item, folder)
    panel = show_panel(walk, item)
    walk.opens("panel", walk.find("Enable sound discovery", pyatspi.ROLE_PUSH_BUTTON, panel) or "Enable sound discovery",
               "sound discovery", lambda: walk.find("Enable control for Player"))
    panel = show_panel(walk, item)
    walk.visit("panel, discovering", panel, skip=("Audio session actions", "Scenes", "Apps by output"),
               reopen=lambda: show_panel(walk, item))

    # The panel's options page: its links and the desktop's sound settings start outside programs.
    panel = show_panel(walk, item)
    walk.opens("panel", "Tonlark settings", "the panel's options page",
               lambda: walk.find("Panel options", pyatspi.ROLE_HEADING, panel))
    walk.visit("panel options", panel)
    outside = [line for line in read(launched).splitlines() if line]
    if "gnome-control-center sound" not in outside:
        walk.problem("panel options", "Sound settings started %r" % outside)
    addresses = sorted(line.split()[1] for line in outside if line.startswith("xdg-open "))
    if len(set(addresses)) != 3 or len(addresses) != 3 or not all(a.startswith("https://") for a in addresses):
        walk.problem("panel options", "the three links opened %r" % addresses)
    walk.opens("panel options", walk.find("Back", pyatspi.ROLE_PUSH_BUTTON, panel) or "Back", "the panel's main page",
               lambda: walk.find("Open Mixer", pyatspi.ROLE_PUSH_BUTTON, panel))
    opened_from_options(walk, item, "Settings\u2026", "the mixer's Settings page", lambda: selected_tab(walk, "Settings"))
    diagnostics(walk, opened_from_options(walk, item, "Support diagnostics\u2026", "the diagnostics window"))
    opened_from_options(walk, item, "Recent audio history\u2026", "the mixer's History page",
                        lambda: selected_tab(walk, "History"))
    opened_from_options(walk, item, "Open Mixer\u2026", "the mixer's window", lambda: walk.frame_with("Automation"))

    # The panel's own ways into the mixer window.
    panel = show_panel(walk, item)
    walk.opens("panel", walk.find("Recent audio history", pyatspi.ROLE_PUSH_BUTTON, panel) or "Recent audio history",
               "the mixer's History page", lambda: selected_tab(walk, "History"))
    panel = show_panel(walk, item)
    walk.opens("panel", walk.find("Apps by output", pyatspi.ROLE_PUSH_BUTTON, panel) or "Apps by output",
               "the output settings", lambda: selected_tab(walk, "Apps by output"))
    done = walk.find("Done", pyatspi.ROLE_PUSH_BUTTON, walk.frame_with("Automation"))
    if done is not None:
        walk.opens("output settings", done, "the output settings to close",
                   lambda: selected_tab(walk, "Apps by output") is None)
    panel = show_panel(walk, item)
    walk.opens("panel", walk.find("Open Mixer", pyatspi.ROLE_PUSH_BUTTON, panel) or "Open Mixer",
               "the mixer window", lambda: walk.frame_with("Automation"))
    mixer = walk.frame_with("Automation")
    if mixer is None:
        raise Failure("no mixer window: %r" % [f.name for f in walk.frames()])

    # The mixer window, on every page of its sidebar.
    for page in SIDEBAR:
        tab = walk.find(page, pyatspi.ROLE_PAGE_TAB, mixer)
        if tab is None:
            walk.problem("mixer", "no sidebar page tab %r among %r" % (page, [
                (a.getRoleName(), a.name) for a in shown(mixer) if is_interactive(a)][:8]))
            continue
        if pyatspi.STATE_SELECTED not in states(tab):
            walk.opens("mixer", tab, "the %s page" % page, lambda: pyatspi.STATE_SELECTED in states(tab))
        else:
            walk.pressed.add(key(mixer.name, tab))  # it was chosen by the press that opened the window
        time.sleep(0.4)
        if page == "Scenes":
            scenes(walk, mixer, item)
        else:
            walk.visit("mixer: " + page, mixer)
        if page == "Mixer":
            inspector(walk, mixer)
            output_settings(walk, mixer)
        if page == "Scenes":
            calls_setup(walk, mixer)
        if page == "Automation":
            walk.opens("mixer: Automation", walk.find("Choose apps in Mixer\u2026", pyatspi.ROLE_PUSH_BUTTON, mixer)
                       or "Choose apps in Mixer\u2026", "the Mixer page", lambda: selected_tab(walk, "Mixer"))
            tab = walk.find("Automation", pyatspi.ROLE_PAGE_TAB, mixer)
            press(tab)
            wait_for("the Automation page again", lambda: selected_tab(walk, "Automation"), 5.0)

    check(walk, process, log_path)
    quit(walk, item, process, folder)
    report(walk)
    print("walked in %.1f s" % (time.monotonic() - began))


def check(walk, process, log_path):
    """Every control seen was pressed; the program is still there and said nothing unexpected."""
    for k, (window, acts) in sorted(walk.seen.items()):
        if k not in walk.pressed and k[2] != "Quit Tonlark":
            walk.problem(window, "the %s %r was never pressed (%s)" % (k[1], k[2], ", ".join(acts)))
    if process.poll() is not None:
        raise Failure("the program ended during the walk with %d" % process.returncode)
    # Without a sound server here, Qt's sound output says so once, when the sample mix plays.
    strange = [line for line in read(log_path).splitlines() if line and not line.startswith("tonlark: ")
               and line != "PulseAudioService: pa_context_connect() failed"]
    if strange:
        walk.problem("program", "unexpected output: %r" % strange[:10])


def report(walk):
    print("%-28s %9s %8s %9s" % ("window", "controls", "unnamed", "disabled"))
    for window, controls, unnamed, disabled in walk.counts:
        print("%-28s %9d %8d %9d" % (window, controls, unnamed, disabled))
    dead = [p for p in walk.problems if "changes nothing" in p or "did not open" in p or "keeps" in p
            or "has no Press" in p]
    unnamed = sum(c[2] for c in walk.counts)
    interactive = {k for k in walk.seen}
    print("controls: %d (%d with an action), actions pressed: %d, unnamed: %d, dead: %d" % (
        sum(c[1] for c in walk.counts), len(interactive), len(interactive & walk.pressed), unnamed, len(dead)))
    if walk.problems:
        raise Failure("%d problems:\n  %s" % (len(walk.problems), "\n  ".join(walk.problems)))
    print("ok: every interactive control is named, reads its enabled state, and its action does what a click does")


def selected_tab(walk, name):
    tab = walk.find(name, pyatspi.ROLE_PAGE_TAB)
    return tab if tab is not None and pyatspi.STATE_SELECTED in states(tab) else None


def sample_mix(walk, item):
    """The sample mix opens in the panel and Close puts the introduction back; its "Adjust a real
    app" starts sound discovery."""
    panel = show_panel(walk, item)
    walk.opens("panel", "Try a sample mix", "the sample mix", lambda: walk.find("Sample voice volume", within=panel))
    walk.visit("sample mix", panel, skip=("Close", "Adjust a real app", "Audio session actions", "Scenes",
                                          "Apps by output"))
    walk.opens("sample mix", walk.find("Close", pyatspi.ROLE_PUSH_BUTTON, panel) or "Close", "the introduction",
               lambda: walk.find("Try a sample mix", pyatspi.ROLE_PUSH_BUTTON, panel))
    walk.opens("panel", "Try a sample mix", "the sample mix", lambda: walk.find("Adjust a real app", within=panel))
    walk.opens("sample mix", walk.find("Adjust a real app", pyatspi.ROLE_PUSH_BUTTON, panel) or "Adjust a real app",
               "sound discovery", lambda: walk.find("Enable control for Player"))


def session_reset(walk, item, folder):
    """The session menu's reset asks first: Cancel changes nothing; the confirmed reset stops
    discovery and forgets the app under control."""
    marker = os.path.join(folder, "data", "Tonlark", "control-session.pending")
    panel = show_panel(walk, item)
    walk.opens("panel", walk.find("Enable control for Player", pyatspi.ROLE_PUSH_BUTTON, panel)
               or "Enable control for Player", "Player under control", lambda: os.path.exists(marker))
    entry = "Restore normal audio and clear remembered controls\u2026"
    for confirm in (False, True):
        panel = show_panel(walk, item)
        menu = walk.opens("panel", walk.find("Audio session actions", pyatspi.ROLE_PUSH_BUTTON, panel)
                          or "Audio session actions", "the session menu",
                          lambda: walk.find(entry, pyatspi.ROLE_MENU_ITEM, panel))
        if menu is None:
            return
        walk.check_names("session menu", panel)
        if walk.opens("session menu", menu, "the reset's confirmation",
                      lambda: walk.find("Restore normal audio?", pyatspi.ROLE_ALERT, panel)) is None:
            return
        walk.check_names("reset confirmation", panel)
        answer = walk.find("Clear remembered controls" if confirm else "Cancel", pyatspi.ROLE_PUSH_BUTTON, panel)
        walk.opens("reset confirmation", answer, "the confirmation to close",
                   lambda: walk.find("Restore normal audio?", pyatspi.ROLE_ALERT, panel) is None)
        if not confirm:
            if walk.find("Mute Player", pyatspi.ROLE_PUSH_BUTTON, panel) is None or not os.path.exists(marker):
                walk.problem("reset confirmation", "Cancel changed the session")
        else:
            try:
                wait_for("the introduction", lambda: walk.find("Enable sound discovery", pyatspi.ROLE_PUSH_BUTTON,
                                                               panel), 5.0)
                wait_for("the session marker to go", lambda: not os.path.exists(marker), 5.0)
            except Failure as failure:
                walk.problem("reset confirmation", "the confirmed reset left the session: %s" % failure)


def diagnostics(walk, frames):
    """Copy report copies and says so; Refresh makes the report anew (the note goes); Done closes."""
    frame = next((f for f in frames if walk.find("Copy report", within=f)), None)
    if frame is None:
        walk.problem("diagnostics", "no diagnostics window among %r" % [f.name for f in frames])
        return
    walk.visit("diagnostics", frame, skip=("Copy report", "Refresh"))
    walk.opens("diagnostics", walk.find("Copy report", pyatspi.ROLE_PUSH_BUTTON, frame), "the report copied",
               lambda: walk.find("Copied", within=frame))
    walk.opens("diagnostics", walk.find("Refresh", pyatspi.ROLE_PUSH_BUTTON, frame), "a new report",
               lambda: walk.find("Copied", within=frame) is None)
    walk.opens("diagnostics", walk.find("Done", pyatspi.ROLE_PUSH_BUTTON, frame), "the window to close",
               lambda: frame not in walk.frames())


def scenes(walk, mixer, item):
    """Save current mix names a new scene; its Delete asks first: Cancel keeps it, the confirmed
    delete removes it."""
    if walk.opens("mixer: Scenes", walk.find("Save current mix\u2026", pyatspi.ROLE_PUSH_BUTTON, mixer)
                  or "Save current mix\u2026", "the save dialog",
                  lambda: walk.find("Save mix as scene", pyatspi.ROLE_DIALOG, mixer)) is None:
        return
    walk.check_names("save dialog", mixer)
    type_in(walk, mixer, "Walk")
    save = walk.find("Save", pyatspi.ROLE_PUSH_BUTTON, mixer)
    if walk.opens("save dialog", save, "the saved scene", lambda: walk.find("Actions for Walk", within=mixer)) is None:
        return
    # Player's level moved in the panel: the scene reads as modified, and its Apply restores it.
    panel = show_panel(walk, item)
    level = next((a for a in shown(panel) if a.getRole() == pyatspi.ROLE_SLIDER and a.name.startswith("Player")), None)
    if level is None:
        raise Failure("the panel shows no level for Player")
    value = level.queryValue()
    value.currentValue = value.currentValue / 2
    walk.wait_find("the scene to read as modified", "Modified", within=mixer)
    walk.visit("mixer: Scenes", mixer, skip=("Save current mix\u2026",))
    for confirm in (False, True):
        actions_button = walk.find("Actions for Walk", pyatspi.ROLE_PUSH_BUTTON, mixer)
        if not walk.opens_menu("mixer: Scenes", actions_button, close=False):
            return
        for key in ("Down", "Down", "Down", "Return"):  # Rename, Update, Delete
            walk.desktop.xdotool("key", key)
        if walk.wait_find("the delete dialog", "Delete this saved scene?", pyatspi.ROLE_DIALOG, mixer) is None:
            return
        walk.check_names("delete dialog", mixer)
        answer = walk.find("Delete scene" if confirm else "Cancel", pyatspi.ROLE_PUSH_BUTTON, mixer)
        walk.opens("delete dialog", answer, "the dialog to close",
                   lambda: walk.find("Delete this saved scene?", pyatspi.ROLE_DIALOG, mixer) is None)
        kept = walk.find("Actions for Walk", within=mixer) is not None
        if kept == confirm:
            walk.problem("delete dialog", "the scene is %s after %s" % ("kept" if kept else "gone",
                                                                        "Delete" if confirm else "Cancel"))


def inspector(walk, mixer):
    """App Details shows and hides the inspector; its Close hides it."""
    def heading():
        return walk.find("App details", pyatspi.ROLE_HEADING, mixer)
    toggle = walk.find("App Details", within=mixer)
    shown_before = heading() is not None
    walk.opens("mixer: Mixer", toggle, "the inspector to %s" % ("hide" if shown_before else "show"),
               lambda: (heading() is None) == shown_before)
    if shown_before:
        press(toggle)
    walk.wait_find("the inspector", "App details", pyatspi.ROLE_HEADING, mixer)
    walk.visit("mixer: inspector", mixer)
    walk.opens("mixer: inspector", walk.find("Close app details", within=mixer) or "Close app details",
               "the inspector to close", lambda: heading() is None)
    press(toggle)
    walk.wait_find("the inspector again", "App details", pyatspi.ROLE_HEADING, mixer)


def type_in(walk, frame, text):
    """Types into the focused field of the window, as its user would."""
    window = x_window(walk, frame)
    if window is not None:
        walk.desktop.xdotool("windowactivate", "--sync", window)
    walk.desktop.xdotool("type", "--delay", "20", text)


def quit(walk, item, process, folder):
    """Quit, pressed last with an app under control, ends the program cleanly and removes the
    session's marker."""
    marker = os.path.join(folder, "data", "Tonlark", "control-session.pending")
    if not os.path.exists(marker):
        panel = show_panel(walk, item)
        control = walk.find("Enable control for Player", pyatspi.ROLE_PUSH_BUTTON, panel)
        if control is not None:
            walk.opens("panel", control, "Player under control", lambda: os.path.exists(marker))
    panel = show_panel(walk, item)
    if walk.find("Quit Tonlark", pyatspi.ROLE_PUSH_BUTTON, panel) is None:
        walk.opens("panel", "Tonlark settings", "the panel's options page",
                   lambda: walk.find("Quit Tonlark", pyatspi.ROLE_PUSH_BUTTON, panel))
    walk.opens("panel options", walk.find("Quit Tonlark", pyatspi.ROLE_PUSH_BUTTON, panel), "the program to end",
               lambda: process.poll() is not None, 20.0)
    if process.poll() is None:
        return
    if process.returncode != 0:
        walk.problem("panel options", "Quit ended the program with %d" % process.returncode)
    if os.path.exists(marker):
        walk.problem("panel options", "Quit left the session marker behind")


def show_panel(walk, item):
    """The panel, opened from the tray item when it is closed."""
    import dbus

    def panel():
        return walk.frame_with("Open Mixer", pyatspi.ROLE_PUSH_BUTTON) or walk.frame_with("Panel options",
                                                                                         pyatspi.ROLE_HEADING)
    shown_now = panel()
    if shown_now is not None:
        return shown_now
    for attempt in range(3):
        if panel() is not None:
            break
        item.Activate(dbus.Int32(640), dbus.Int32(10), dbus_interface=ITEM)
        try:
            wait_for("the panel", panel, 4.0)
        except Failure:
            continue
    time.sleep(0.3)  # its lists settle as it opens
    try:
        return wait_for("the panel", panel, 2.0)
    except Failure:
        raise Failure("the panel is not on the accessibility bus: %r, windows %r" % (
            [(f.name, f.childCount) for f in walk.frames()], walk.desktop.windows()))


def opened_from_options(walk, item, control, what, opened=None):
    """The windows that the panel options page's `control` opens."""
    panel = show_panel(walk, item)
    if walk.find(control, pyatspi.ROLE_PUSH_BUTTON, panel) is None:
        walk.opens("panel", "Tonlark settings", "the panel's options page",
                   lambda: walk.find(control, pyatspi.ROLE_PUSH_BUTTON, panel))
    before = [f for f in walk.frames() if f != panel]
    walk.opens("panel options", walk.find(control, pyatspi.ROLE_PUSH_BUTTON, panel), what,
               opened or (lambda: [f for f in walk.frames() if f not in before and f != panel] or None))
    time.sleep(0.4)
    return [f for f in walk.frames() if f not in before and f != panel]


def output_settings(walk, mixer):
    """Output settings opens its sheet over the mixer, on both of its tabs; Done closes it."""
    sheet = walk.opens("mixer", walk.find("Output settings", pyatspi.ROLE_PUSH_BUTTON, mixer) or "Output settings",
                       "the output settings", lambda: walk.find("Done", pyatspi.ROLE_PUSH_BUTTON, mixer))
    if sheet is None:
        return
    time.sleep(0.4)
    for tab in ("Apps by output", "Master & devices"):
        control = walk.find(tab, pyatspi.ROLE_PAGE_TAB, mixer)
        if control is None:
            walk.problem("output settings", "no page tab %r" % tab)
            continue
        if pyatspi.STATE_SELECTED not in states(control):
            walk.opens("output settings", control, "the %s tab" % tab, lambda: pyatspi.STATE_SELECTED in states(control))
            time.sleep(0.3)
        walk.visit("output settings: " + tab, mixer)
    walk.opens("output settings", walk.find("Done", pyatspi.ROLE_PUSH_BUTTON, mixer), "the output settings to close",
               lambda: walk.find("Done", pyatspi.ROLE_PUSH_BUTTON, mixer) is None)


def calls_setup(walk, mixer):
    """Add preset opens its menu (a popup window, which AT-SPI reaches through the focus alone,
    not the tree); its first entry, chosen by keys, opens the Calls setup."""
    windows = len(walk.desktop.windows())
    add = walk.find("Add preset", pyatspi.ROLE_PUSH_BUTTON, mixer)
    if walk.opens("mixer: Scenes", add or "Add preset", "the preset menu",
                  lambda: len(walk.desktop.windows()) > windows) is None:
        return
    time.sleep(0.3)
    walk.desktop.xdotool("key", "Down")
    walk.desktop.xdotool("key", "Return")
    calls = wait_for("the Calls setup", lambda: walk.frame_with("Set up Calls", pyatspi.ROLE_HEADING)
                     or [f for f in walk.frames() if f.name == "Set up Calls"] or None, 10.0)
    calls = calls if isinstance(calls, list) else [calls]
    time.sleep(0.4)
    for frame in calls:
        walk.visit("Calls setup", frame)
    cancel = None
    for frame in calls:
        cancel = walk.find("Cancel", pyatspi.ROLE_PUSH_BUTTON, frame) or cancel
    if cancel is None:
        walk.problem("Calls setup", "no Cancel button")
        return
    walk.opens("Calls setup", cancel, "the Calls setup to close",
               lambda: all(f not in walk.frames() for f in calls))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    args.helper = None
    args.gallery = None
    desktop = Desktop(args)
    return desktop_test.run_on(desktop, lambda: run(desktop, args.program), ("walk",))


if __name__ == "__main__":
    sys.exit(main())
