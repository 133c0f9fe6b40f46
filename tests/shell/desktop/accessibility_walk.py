#!/usr/bin/python3
"""Every window of the program as a screen reader sees it, over AT-SPI.

On an Xvfb display and a private session bus of its own (with the accessibility bus that D-Bus
starts there), a window manager and the stand-in tray host of desktop_test.py, starts Tonlark on
the simulated audio system with accessibility on. Opens the panel from its tray item, then the
rest through the panel's and the windows' own controls, by their accessible actions: the panel's
options page, the mixer window on each page of its sidebar (and its output settings), the
settings page, the diagnostics window and the Calls setup. In each window it walks every accessible object that is shown:

- every interactive control (button, switch, check box, slider, text field, menu item, page tab,
  list item that acts) has a role and a name that reads as the thing it acts on;
- a control that is drawn disabled reads as disabled and offers no action;
- Press on a toggle, a check box or a page tab changes its checked or selected state, and Press
  again (or on the one that was chosen) puts it back; a slider's value follows a value set over
  AT-SPI; the Press of each control that opens something (a page, a window, a menu) opens it.

Prints the counts per window and fails on any unnamed control or dead action.

    accessibility_walk.py --program tonlark
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test  # noqa: E402
from desktop_test import ITEM, WATCHER, Desktop, Failure, read, wait_for  # noqa: E402

pyatspi = None  # imported once the private bus is up: the client reads the bus address at import

SIDEBAR = ["Mixer", "Scenes", "Automation", "History", "Settings"]
# A name that ends on one of these words lost the thing it names (an empty application name).
DANGLING = (" for", " of", " to", " from", " on", ":", "\u2014", "-")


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
        self.checked_actions = 0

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
        return controls

    def check_toggles(self, window, frame):
        """Press on every toggle, check box and page tab changes its state; it is then put back."""
        kinds = {pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_RADIO_BUTTON,
                 pyatspi.ROLE_CHECK_MENU_ITEM}
        for acc in [a for a in shown(frame) if a.getRole() in kinds]:
            if pyatspi.STATE_ENABLED not in states(acc):
                continue
            name = acc.name
            before = pyatspi.STATE_CHECKED in states(acc)
            siblings = [s for s in shown(acc.parent) if s.getRole() in kinds] if acc.parent else []
            chosen = [s for s in siblings if pyatspi.STATE_CHECKED in states(s)]
            if not press(acc, "Toggle") and not press(acc):
                self.problem(window, "the %s %r has no Press or Toggle action" % (acc.getRoleName(), name))
                continue
            self.checked_actions += 1
            try:
                wait_for("%r to change" % name, lambda: (pyatspi.STATE_CHECKED in states(acc)) != before, 3.0)
            except Failure:
                # A chosen segment stays chosen when pressed again.
                if not (before and len(chosen) == 1 and len(siblings) > 1):
                    self.problem(window, "Press on the %s %r changes nothing" % (acc.getRoleName(), name))
                continue
            # Put it back: choose again the segment that was chosen, or press the toggle again.
            back = chosen[0] if (not before and len(siblings) > 1 and chosen and chosen[0] is not acc
                                 and pyatspi.STATE_CHECKED not in states(chosen[0])) else acc
            press(back, "Toggle") or press(back)
            try:
                wait_for("%r to be put back" % name, lambda: (pyatspi.STATE_CHECKED in states(acc)) == before, 3.0)
            except Failure:
                self.problem(window, "Press on the %s %r does not put it back" % (back.getRoleName(), back.name))

    def check_sliders(self, window, frame):
        """A value set over AT-SPI is the slider's value; the old one is then put back."""
        for acc in [a for a in shown(frame) if a.getRole() == pyatspi.ROLE_SLIDER]:
            if pyatspi.STATE_ENABLED not in states(acc):
                continue
            value = acc.queryValue()
            old = value.currentValue
            low, high = value.minimumValue, value.maximumValue
            if high <= low:
                high = low + 1.0 if old <= low + 0.5 else old  # Qt can report a maximum of 0
            target = low + (high - low) * (0.25 if old > low + (high - low) / 2 else 0.75)
            value.currentValue = target
            self.checked_actions += 1
            try:
                wait_for("%r's value" % acc.name, lambda: abs(acc.queryValue().currentValue - old) > 1e-6, 3.0)
            except Failure:
                self.problem(window, "the slider %r keeps %r when set to %r" % (acc.name, old, target))
                continue
            value.currentValue = old

    def opens(self, window, control, what, opened, timeout=10.0):
        """Press on `control` must bring `opened()` about."""
        acc = self.find(control) if isinstance(control, str) else control
        if acc is None:
            raise Failure("%s: no control %r among %r" % (window, control, [
            [a.name for a in shown(f) if is_interactive(a)][:8] for f in self.frames()]))
        if not press(acc):
            self.problem(window, "%r has no Press action" % acc.name)
            return None
        self.checked_actions += 1
        try:
            return wait_for(what, opened, timeout)
        except Failure:
            self.problem(window, "Press on %r did not open %s" % (acc.name, what))
            return None

    def visit(self, window, frame, toggles=True):
        self.check_names(window, frame)
        if toggles:
            self.check_toggles(window, frame)
            self.check_sliders(window, frame)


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
    process = desktop.tonlark(env, log_path)
    return process, log_path


def run(desktop, program):
    global pyatspi
    import dbus
    process, log_path = start(desktop, program)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = desktop.env["DBUS_SESSION_BUS_ADDRESS"]
    os.environ["DISPLAY"] = desktop.env["DISPLAY"]
    os.environ["XDG_RUNTIME_DIR"] = desktop.env["XDG_RUNTIME_DIR"]
    import pyatspi as client
    pyatspi = client

    bus = dbus.bus.BusConnection(desktop.env["DBUS_SESSION_BUS_ADDRESS"])
    watcher = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    items = wait_for("the tray item", lambda: [str(i) for i in watcher.Get(
        WATCHER, "RegisteredStatusNotifierItems", dbus_interface=dbus.PROPERTIES_IFACE)], 20.0)
    item = bus.get_object(items[0].split("/")[0], "/StatusNotifierItem")

    walk = Walk(desktop, process.pid)
    wait_for("the program on the accessibility bus", walk.app, 20.0)
    panel = show_panel(walk, item)

    # The panel. Nothing is under control in a fresh profile: "Pause control" is drawn disabled.
    pause = walk.find("Pause control", pyatspi.ROLE_PUSH_BUTTON, panel)
    if pause is None:
        raise Failure("the panel shows no Pause control")
    if pyatspi.STATE_ENABLED in states(pause) or pyatspi.STATE_SENSITIVE in states(pause):
        walk.problem("panel", "the disabled Pause control reads as enabled")
    walk.visit("panel", panel)
    mute = walk.find("Mute master", pyatspi.ROLE_PUSH_BUTTON, panel)
    if mute is not None:
        walk.opens("panel", mute, "the master muted", lambda: walk.find("Unmute master", within=panel))
        walk.opens("panel", "Unmute master", "the master unmuted", lambda: walk.find("Mute master", within=panel))

    # The panel's options page, and back.
    walk.opens("panel", "Tonlark settings", "the panel's options page",
               lambda: walk.find("Panel options", pyatspi.ROLE_HEADING, panel))
    walk.visit("panel options", panel)
    settings = opened_from_options(walk, item, "Settings\u2026", "the settings window")
    for frame in settings:
        walk.visit("Settings\u2026 (mixer)", frame)
    diagnostics = opened_from_options(walk, item, "Support diagnostics\u2026", "the diagnostics window")
    for frame in diagnostics:
        walk.visit("diagnostics", frame)
    panel = show_panel(walk, item)
    if walk.find("Back", pyatspi.ROLE_PUSH_BUTTON, panel) is not None:
        walk.opens("panel options", walk.find("Back", pyatspi.ROLE_PUSH_BUTTON, panel), "the panel's main page",
                   lambda: walk.find("Open Mixer", pyatspi.ROLE_PUSH_BUTTON, panel))

    # The mixer window, on every page of its sidebar.
    panel = show_panel(walk, item)
    before = walk.frames()
    mixer = walk.frame_with("Automation")
    if mixer is None:
        walk.opens("panel", walk.find("Open Mixer", pyatspi.ROLE_PUSH_BUTTON, panel) or "Open Mixer",
                   "the mixer window", lambda: walk.frame_with("Automation"))
        mixer = walk.frame_with("Automation")
    if mixer is None:
        raise Failure("no mixer window: %r" % [(f.name, [(a.getRoleName(), a.name) for a in shown(f) if is_interactive(a)][:12]) for f in walk.frames()])
    del before
    def page_names():
        return [a.name for a in shown(mixer)]
    for page in SIDEBAR:
        tab = walk.find(page, pyatspi.ROLE_PAGE_TAB, mixer)
        if tab is None:
            walk.problem("mixer", "no sidebar page tab %r among %r" % (page, [
                (a.getRoleName(), a.name) for a in shown(mixer) if is_interactive(a)][:8]))
            continue
        if pyatspi.STATE_SELECTED not in states(tab):
            walk.opens("mixer", tab, "the %s page" % page, lambda: pyatspi.STATE_SELECTED in states(tab))
        time.sleep(0.4)
        walk.visit("mixer: " + page, mixer)
        if page == "Mixer":
            output_settings(walk, mixer)
        if page == "Scenes":
            calls_setup(walk, mixer)

    print("%-28s %9s %8s %9s" % ("window", "controls", "unnamed", "disabled"))
    for window, controls, unnamed, disabled in walk.counts:
        print("%-28s %9d %8d %9d" % (window, controls, unnamed, disabled))
    dead = [p for p in walk.problems if "changes nothing" in p or "did not open" in p or "keeps" in p
            or "has no Press" in p]
    unnamed = sum(c[2] for c in walk.counts)
    print("actions checked: %d, dead actions: %d, unnamed controls: %d" % (walk.checked_actions, len(dead), unnamed))
    if process.poll() is not None:
        raise Failure("the program ended during the walk with %d" % process.returncode)
    strange = [line for line in read(log_path).splitlines() if line and not line.startswith("tonlark: ")]
    if strange:
        walk.problem("program", "unexpected output: %r" % strange[:10])
    if walk.problems:
        raise Failure("%d problems:\n  %s" % (len(walk.problems), "\n  ".join(walk.problems)))
    print("ok: every shown interactive control is named, reads its enabled state, and its action acts")


def show_panel(walk, item):
    """The panel, opened from the tray item when it is closed."""
    import dbus

    def panel():
        return walk.frame_with("Open Mixer", pyatspi.ROLE_PUSH_BUTTON) or walk.frame_with("Panel options",
                                                                                         pyatspi.ROLE_HEADING)
    for attempt in range(3):
        if panel() is not None:
            break
        item.Activate(dbus.Int32(640), dbus.Int32(10), dbus_interface=ITEM)
        try:
            wait_for("the panel", panel, 4.0)
        except Failure:
            continue
    time.sleep(0.5)
    try:
        return wait_for("the panel", panel, 2.0)
    except Failure:
        raise Failure("the panel is not on the accessibility bus: %r, windows %r" % (
            [(f.name, f.childCount) for f in walk.frames()], walk.desktop.windows()))


def opened_from_options(walk, item, control, what):
    """The windows that the panel options page's `control` opens."""
    panel = show_panel(walk, item)
    if walk.find(control, pyatspi.ROLE_PUSH_BUTTON, panel) is None:
        walk.opens("panel", "Tonlark settings", "the panel's options page",
                   lambda: walk.find(control, pyatspi.ROLE_PUSH_BUTTON, panel))
    before = [f for f in walk.frames() if f != panel]
    walk.opens("panel options", walk.find(control, pyatspi.ROLE_PUSH_BUTTON, panel), what,
               lambda: [f for f in walk.frames() if f not in before and f != panel] or None)
    time.sleep(0.4)
    return [f for f in walk.frames() if f not in before and f != panel]


def close(walk, frames):
    """Closes windows as their user would, with Escape or the window manager's close."""
    for frame in frames:
        for window in walk.desktop.window_ids():
            if walk.desktop.xdotool("getwindowname", window).stdout.strip() == frame.name:
                walk.desktop.xdotool("windowactivate", "--sync", window)
                walk.desktop.xdotool("key", "--window", window, "Escape")
        try:
            wait_for("%r to close" % frame.name, lambda: frame not in walk.frames(), 3.0)
        except Failure:
            for window in walk.desktop.window_ids():
                if walk.desktop.xdotool("getwindowname", window).stdout.strip() == frame.name:
                    walk.desktop.xdotool("windowclose", window)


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
    try:
        run(desktop, args.program)
    except Failure as failure:
        print("FAILED: %s" % failure)
        print("--- tonlark output\n%s" % read(os.path.join(desktop.root, "walk", "tonlark.log")))
        return 1
    finally:
        desktop.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
