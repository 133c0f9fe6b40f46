#!/usr/bin/python3
"""The program on a real X display and session bus of its own.

Starts Xvfb and a private dbus-daemon, a window manager (openbox), a desktop panel with a status
area (xfce4-panel with its system-tray plugin, or a stand-in StatusNotifierWatcher written for this
test where there is none) and Tonlark on the simulated audio system, then drives it from outside
as a user would: clicks on the item in the panel, the item's menu over DBusMenu, Escape and a click
elsewhere, the panel hot key and the volume-down media key through XTest (xdotool), a second
start, a chord another client holds, and SIGTERM. Checks the icon's pixmaps as the panel reads
them, the panel's window-manager hints on every show, and many starts in a row with accessibility
on. Saves a screenshot of the screen with the panel open.

    desktop_test.py --program tonlark --helper desktop_test_helper --gallery DIR
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

UNAVAILABLE = ("This shortcut is unavailable. Another action or app may use it. "
               "Choose another combination or retry.")
APP = "com.example.player"
DEMO_APP = "org.gnome.Rhythmbox3"  # the music player of the built-in demonstration world
SCENARIO = """{"devices": [{"uid": "display", "name": "Studio Display", "isDefault": true, "volumes": "none"}],
  "processes": [{"pid": 4242, "executablePath": "/usr/bin/player",
                 "startTime": 1766000000004242, "bundleID": "com.example.player", "localizedName": "Player",
                 "activationPolicy": "regular", "sound": {"kind": "tone", "levelDB": -12}}]}"""

WATCHER = "org.kde.StatusNotifierWatcher"
INTROSPECTION = """<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
 </interface>
 <interface name="org.freedesktop.DBus.Introspectable">
  <method name="Introspect"><arg type="s" direction="out"/></method>
 </interface>
</node>"""


def watcher_main(address, host_after=0.0):
    """The stand-in tray host: enough of StatusNotifierWatcher for Qt to register its item. With
    `host_after`, the watcher is on the bus that many seconds before its host registers, as a
    desktop panel's status area starting up can be."""
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)

    class Watcher(dbus.service.Object):
        def __init__(self):
            super().__init__(bus, "/StatusNotifierWatcher")
            self.items = []
            self.host = host_after <= 0

        @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
        def RegisterStatusNotifierItem(self, service, sender=None):
            item = service if service.startswith(":") or "." in service.split("/")[0] else sender
            if service.startswith("/"):
                item = sender + service
            if item not in self.items:
                self.items.append(item)
                self.StatusNotifierItemRegistered(item)

        @dbus.service.method(WATCHER, in_signature="s")
        def RegisterStatusNotifierHost(self, service):
            pass

        @dbus.service.signal(WATCHER, signature="s")
        def StatusNotifierItemRegistered(self, item):
            pass

        @dbus.service.signal(WATCHER, signature="")
        def StatusNotifierHostRegistered(self):
            pass

        # Qt reads the host flag through an interface object, which asks for the introspection data.
        @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s")
        def Introspect(self):
            return INTROSPECTION

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            return self.GetAll(interface)[name]

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return {"IsStatusNotifierHostRegistered": dbus.Boolean(self.host),
                    "ProtocolVersion": dbus.Int32(0),
                    "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s")}

    watcher = Watcher()
    name = dbus.service.BusName(WATCHER, bus)

    def host_registers():
        watcher.host = True
        watcher.StatusNotifierHostRegistered()
        return False
    if host_after > 0:
        GLib.timeout_add(int(host_after * 1000), host_registers)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del watcher, name


class Failure(Exception):
    pass


PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""

ITEM = "org.kde.StatusNotifierItem"
DBUSMENU = "com.canonical.dbusmenu"


def wait_for(what, condition, timeout=15.0):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


class Desktop:
    def __init__(self, args):
        self.args = args
        self.root = tempfile.mkdtemp(prefix="tonlark-desktop-")
        self.processes = []
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SESSION_MANAGER")}
        self.env.update({
            "XDG_RUNTIME_DIR": runtime,
            "HOME": os.path.join(self.root, "home"),
            "QT_QPA_PLATFORM": "xcb",
            "QT_QUICK_BACKEND": "software",
            "QT_ACCESSIBILITY": "0",
        })
        os.makedirs(self.env["HOME"])

    def start(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=kwargs.pop("env", self.env), **kwargs)
        self.processes.append(process)
        return process

    def start_display(self):
        # Xvfb chooses a free display number itself. Several servers starting at once on a busy
        # machine (other tests, other users) can still lose that choice, or a stale lock file can
        # stop one; a server that ends without naming its display is replaced by a fresh one.
        log_path = os.path.join(self.root, "xvfb.log")
        for attempt in range(3):
            read_end, write_end = os.pipe()
            with open(log_path, "a") as log:
                log.write("--- attempt %d\n" % (attempt + 1))
                log.flush()
                server = self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                                     "-nolisten", "tcp"], pass_fds=[write_end], stderr=log)
            os.close(write_end)
            with os.fdopen(read_end) as r:
                number = r.readline().strip()
            if number:
                break
            server.wait()
            time.sleep(0.5)
        else:
            raise Failure("Xvfb did not start:\n" + read(log_path))
        self.env["DISPLAY"] = ":" + number
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

    def root_property(self, name):
        return subprocess.run(["xprop", "-root", name], env=self.env, capture_output=True, text=True).stdout

    def start_window_manager(self):
        self.start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the window manager", lambda: "window id" in self.root_property("_NET_SUPPORTING_WM_CHECK"))

    def start_panel(self):
        """The desktop's own panel along the top, whose status area hosts the item; the stand-in
        watcher where the machine has no panel. Returns the panel's height."""
        if not shutil.which("xfce4-panel"):
            watcher = self.start([sys.executable, __file__, "--watcher", self.env["DBUS_SESSION_BUS_ADDRESS"]],
                                 stdout=subprocess.PIPE, text=True)
            if watcher.stdout.readline().strip() != "ready":
                raise Failure("the stand-in tray host did not start")
            print("note: no xfce4-panel here; a stand-in tray host reads the item")
            return 0
        folder = os.path.join(self.env["HOME"], ".config", "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "xfce4-panel.xml"), "w") as f:
            f.write(PANEL_CONFIG)
        self.start(["xfce4-panel"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def reserved():
            area = self.root_property("_NET_WORKAREA")
            if "=" not in area:
                return None
            top = int(area.split("=")[1].split(",")[1])
            return top if top > 0 else None
        return wait_for("the desktop panel's reserved strip", reserved)

    def screen_rgb(self, width, height):
        """The top left of the screen as rows of (r, g, b)."""
        raw = subprocess.run(["/usr/bin/import", "-window", "root", "-crop", "%dx%d+0+0" % (width, height),
                              "+repage", "-depth", "8", "rgb:-"], env=self.env, capture_output=True).stdout
        return [[tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                for y in range(height)]

    def window_ids(self):
        return self.xdotool("search", "--onlyvisible", "--class", "Tonlark").stdout.split()

    def window_place(self, window):
        out = self.xdotool("getwindowgeometry", window).stdout
        x = y = w = h = None
        for line in out.splitlines():
            if "Position:" in line:
                x, y = [int(v) for v in line.split(":")[1].split("(")[0].strip().split(",")]
            if "Geometry:" in line:
                w, h = [int(v) for v in line.split(":")[1].strip().split("x")]
        return x, y, w, h

    def panel_window(self, narrower_than=600):
        for window in self.window_ids():
            x, y, w, h = self.window_place(window)
            if w is not None and w < narrower_than:
                return window, (x, y, w, h)
        return None

    def profile(self, name):
        """A fresh user: preferences, data and the scenario of the simulated machine."""
        folder = os.path.join(self.root, name)
        os.makedirs(os.path.join(folder, "config"))
        os.makedirs(os.path.join(folder, "data"))
        scenario = os.path.join(folder, "scenario.json")
        with open(scenario, "w") as f:
            f.write(SCENARIO)
        env = dict(self.env, XDG_CONFIG_HOME=os.path.join(folder, "config"),
                   XDG_DATA_HOME=os.path.join(folder, "data"), TONLARK_AUDIO_SCENARIO=scenario,
                   TONLARK_AUDIO_REPORT=os.path.join(folder, "audio-report.txt"))
        return folder, env

    def demo_profile(self, name):
        """A fresh user on a desktop where no PipeWire server answers, and no scenario named."""
        folder, env = self.profile(name)
        del env["TONLARK_AUDIO_SCENARIO"]
        for key in [k for k in env if k.startswith("PIPEWIRE_")]:
            del env[key]
        env["PIPEWIRE_RUNTIME_DIR"] = env["XDG_RUNTIME_DIR"]
        return folder, env

    def tonlark(self, env, log_path):
        # On a heavily loaded machine Xlib has been seen to fail its first connection to a fresh
        # Xvfb that answers a plain XCB connection; that is the test display, not the program.
        for attempt in range(3):
            with open(log_path, "w") as log:
                process = self.start([self.args.program], env=env, stdout=log, stderr=subprocess.STDOUT)
            try:
                process.wait(timeout=1.0)
            except subprocess.TimeoutExpired:
                return process
            if "could not connect to display" not in read(log_path):
                return process
            time.sleep(0.5)
        raise Failure("the program could not reach the test display")

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True)

    def absolute_place(self, window):
        """The window's place on the screen as the X server has it (xdotool adds the frame to it)."""
        out = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True).stdout
        values = {}
        for line in out.splitlines():
            if ":" in line:
                key, _, value = line.strip().partition(":")
                values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Width"]),
                int(values["Height"]))

    def frame_extents(self, window):
        """The window manager's frame around a window (left, right, top, bottom), zeros without one."""
        out = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=self.env, capture_output=True,
                             text=True).stdout
        if "=" not in out:
            return 0, 0, 0, 0
        left, right, top, bottom = [int(v) for v in out.split("=")[1].split(",")]
        return left, right, top, bottom

    def windows(self):
        """The program's visible windows as (width, height)."""
        found = self.xdotool("search", "--onlyvisible", "--class", "Tonlark")
        sizes = []
        for window in found.stdout.split():
            geometry = self.xdotool("getwindowgeometry", window).stdout
            for line in geometry.splitlines():
                if "Geometry:" in line:
                    w, h = line.split(":")[1].strip().split("x")
                    sizes.append((int(w), int(h)))
        return sizes

    def panel_shown(self):
        return any(w < 600 for w, _ in self.windows())

    def mixer_shown(self):
        return any(w >= 900 for w, _ in self.windows())

    def close(self):
        # Politely first, so that Xvfb removes its socket and lock file.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def run_on(desktop, body, logs=()):
    """Runs `body()` on the desktop, then closes the desktop. A failure is printed with the
    program's output from the profiles named in `logs`. Returns the exit status."""
    try:
        body()
    except Failure as failure:
        print("FAILED: %s" % failure)
        for name in logs:
            text = read(os.path.join(desktop.root, name, "tonlark.log"))
            if text:
                print("--- tonlark output (%s)\n%s" % (name, text))
        return 1
    finally:
        desktop.close()
    return 0


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def stop(process, what):
    process.send_signal(signal.SIGTERM)
    try:
        code = process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise Failure(what + " did not end on SIGTERM")
    if code != 0:
        raise Failure("%s ended with status %d on SIGTERM" % (what, code))


def master_volume(desktop, folder):
    out = subprocess.run([desktop.args.helper, "master-volume",
                          os.path.join(folder, "config", "Tonlark", "defaults.json")],
                         capture_output=True, text=True, env=desktop.env)
    return float(out.stdout.strip() or "nan")


def alpha_box(width, height, data):
    """The box (left, top, right, bottom) of an ARGB32 pixmap's visible pixels, or None."""
    box = None
    for y in range(height):
        for x in range(width):
            if data[(y * width + x) * 4] > 40:
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x),
                                                        max(box[3], y))
    return box


def check_icon(item):
    """The icon as the panel reads it: a square at every size the panels use, the drawing centred."""
    import dbus
    pixmaps = item.Get(ITEM, "IconPixmap", dbus_interface=dbus.PROPERTIES_IFACE)
    sizes = {(int(w), int(h)): bytes(bytearray(data)) for w, h, data in pixmaps}
    for side in (16, 22, 24, 32, 48):
        if (side, side) not in sizes:
            raise Failure("no %d-pixel square icon among %r" % (side, sorted(sizes)))
        box = alpha_box(side, side, sizes[(side, side)])
        if box is None:
            raise Failure("the %d-pixel icon is empty" % side)
        left, top, right, bottom = box
        if abs(left - (side - 1 - right)) > 1 or abs(top - (side - 1 - bottom)) > 1:
            raise Failure("the %d-pixel icon's drawing is off centre: %r" % (side, box))
        if right - left + 1 < side * 0.45:
            raise Failure("the %d-pixel icon's drawing is %d wide" % (side, right - left + 1))


def menu_entries(bus, service, item):
    """The item's menu as a panel reads it over DBusMenu: {label: id}."""
    import dbus
    path = str(item.Get(ITEM, "Menu", dbus_interface=dbus.PROPERTIES_IFACE))
    if path in ("", "/", "/NO_DBUSMENU"):
        raise Failure("the item offers no menu (Menu=%s)" % path)
    menu = bus.get_object(service, path)
    menu.AboutToShow(dbus.Int32(0), dbus_interface=DBUSMENU)
    _, layout = menu.GetLayout(dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"),
                               dbus_interface=DBUSMENU)
    entries = {}
    for child in layout[2]:
        label = str(child[1].get("label", ""))
        if label and child[1].get("visible", True):
            entries[label] = int(child[0])
    return menu, entries


def click_menu(menu, entry):
    import dbus
    menu.Event(dbus.Int32(entry), "clicked", dbus.Int32(0), dbus.UInt32(0), dbus_interface=DBUSMENU)


def check_panel_hints(desktop, window):
    """The panel keeps out of the taskbar and the pager, on every desktop."""
    out = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE", "_NET_WM_DESKTOP"], env=desktop.env,
                         capture_output=True, text=True).stdout
    for wanted in ("_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "4294967295"):
        if wanted not in out:
            raise Failure("the panel's window lacks %s: %r" % (wanted, out))


def find_icon_in_panel(desktop, strip):
    """Where the item is drawn in the desktop panel's strip: the box of what differs from the
    strip's background."""
    rows = desktop.screen_rgb(1280, strip)
    counts = {}
    for row in rows:
        for pixel in row:
            counts[pixel] = counts.get(pixel, 0) + 1
    background = max(counts, key=counts.get)
    box = None
    for y, row in enumerate(rows):
        # The panel's own edges: rows or bands that run across the whole screen.
        if sum(1 for pixel in row if pixel != background) > len(row) // 2:
            continue
        for x, pixel in enumerate(row):
            if sum(abs(a - b) for a, b in zip(pixel, background)) > 90:
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x),
                                                        max(box[3], y))
    return box


def run(desktop):
    import dbus
    desktop.start_display()
    desktop.start_window_manager()

    # A chord another client holds is refused with the text the settings page shows.
    folder, env = desktop.profile("grabbed")
    grabber = desktop.start([desktop.args.helper, "hold-grab"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True)
    if grabber.stdout.readline().strip() != "held":
        raise Failure("the helper could not grab Control-Alt-D")
    log_path = os.path.join(folder, "tonlark.log")
    first = desktop.tonlark(env, log_path)
    wait_for("the refusal of the held panel chord", lambda: UNAVAILABLE in read(log_path))
    stop(first, "Tonlark")
    grabber.stdin.close()
    grabber.wait(timeout=10)
    print("ok: a chord held by another client is refused")

    # A status area whose watcher is on the bus before its host has registered, as a desktop panel
    # starting at login can be: the item waits for the host, not only for the watcher.
    bus = dbus.bus.BusConnection(desktop.env["DBUS_SESSION_BUS_ADDRESS"])
    folder, env = desktop.profile("late-host")
    log_path = os.path.join(folder, "tonlark.log")
    waiting = desktop.tonlark(env, log_path)
    wait_for("the note that no status area shows", lambda: "shows no status area" in read(log_path))
    late = desktop.start([sys.executable, __file__, "--watcher", desktop.env["DBUS_SESSION_BUS_ADDRESS"], "0.5"],
                         stdout=subprocess.PIPE, text=True)
    if late.stdout.readline().strip() != "ready":
        raise Failure("the stand-in tray host did not start")
    watcher_object = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    wait_for("the tray item's registration once the host registered", lambda: watcher_object.Get(
        WATCHER, "RegisteredStatusNotifierItems", dbus_interface=dbus.PROPERTIES_IFACE))
    stop(waiting, "Tonlark")
    late.terminate()
    late.wait(timeout=10)
    wait_for("the stand-in tray host to leave the bus", lambda: not bus.name_has_owner(WATCHER))
    print("ok: a watcher whose host registers later still gets the item")

    # The tray host, then the program with a remembered application and the software master on.
    strip = desktop.start_panel()

    folder, env = desktop.profile("user")
    defaults = os.path.join(folder, "config", "Tonlark", "defaults.json")
    subprocess.run([desktop.args.helper, "seed-defaults", defaults, APP], check=True, env=desktop.env)
    log_path = os.path.join(folder, "tonlark.log")
    program = desktop.tonlark(env, log_path)

    watcher_object = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    items = wait_for("the tray item's registration", lambda: [str(i) for i in watcher_object.Get(
        WATCHER, "RegisteredStatusNotifierItems", dbus_interface=dbus.PROPERTIES_IFACE)])
    service = items[0].split("/")[0]
    item = bus.get_object(service, "/StatusNotifierItem")
    title = item.Get("org.kde.StatusNotifierItem", "ToolTip", dbus_interface=dbus.PROPERTIES_IFACE)
    if "Tonlark" not in str(title[2]):
        raise Failure("the tray item's tool tip is %r" % (title,))
    time.sleep(0.3)
    if desktop.windows():
        raise Failure("a window is visible at launch: %r" % desktop.windows())
    print("ok: no window at launch, the tray item is registered")

    marker = os.path.join(folder, "data", "Tonlark", "control-session.pending")
    wait_for("the control session's marker", lambda: os.path.exists(marker))

    tip = item.Get(ITEM, "ToolTip", dbus_interface=dbus.PROPERTIES_IFACE)
    if "Sound discovery off" not in str(tip[2]) and "Incoming audio activity" not in str(tip[2]):
        raise Failure("the tool tip does not carry the item's value: %r" % (tip[2],))
    check_icon(item)
    menu, entries = menu_entries(bus, service, item)
    if list(entries) != ["Panel settings\u2026", "Open Mixer", "Quit Tonlark"]:
        raise Failure("the item's menu reads %r" % list(entries))
    print("ok: square icons of every size with the drawing centred, the value in the tool tip, the menu")

    # A click on the item where the desktop panel draws it; the panel opens by the pointer, below
    # the desktop panel, with its window-manager hints, and again on a second opening (a new window).
    icon = find_icon_in_panel(desktop, strip) if strip else None
    if strip and icon is None:
        raise Failure("the desktop panel does not draw the item")
    if icon:
        left, top, right, bottom = icon
        if right - left + 1 < 10 or bottom - top + 1 < 10:
            raise Failure("the item is drawn %dx%d in the desktop panel" % (right - left + 1, bottom - top + 1))
        pointer = ((left + right) // 2, (top + bottom) // 2)
    else:
        pointer = (900, 10)
    os.makedirs(desktop.args.gallery, exist_ok=True)
    shot = os.path.join(desktop.args.gallery, "desktop-panel.png")
    for opening in (1, 2):
        desktop.xdotool("mousemove", str(pointer[0]), str(pointer[1]))
        if icon:
            desktop.xdotool("click", "1")
        else:
            item.Activate(dbus.Int32(pointer[0]), dbus.Int32(pointer[1]), dbus_interface=ITEM)
        try:
            wait_for("the panel after a click on the item", desktop.panel_window)
        except Failure:
            subprocess.run(["/usr/bin/import", "-window", "root", shot], env=desktop.env)
            raise Failure("no panel after a click at %r on the item drawn at %r" % (pointer, icon))
        time.sleep(0.5)  # let it draw and settle
        window, (x, y, w, h) = desktop.panel_window()
        if y < strip or not x <= pointer[0] <= x + w:
            raise Failure("the panel opened at %d,%d (%dx%d), not by the item at %r" % (x, y, w, h, pointer))
        check_panel_hints(desktop, window)
        if opening == 1:
            subprocess.run(["/usr/bin/import", "-window", "root", shot], env=desktop.env, check=True)
            desktop.xdotool("key", "Escape")
            wait_for("the panel to close on Escape", lambda: not desktop.panel_shown())
        else:
            desktop.xdotool("mousemove", "640", "700", "click", "1")
            wait_for("the panel to close on a click elsewhere", lambda: not desktop.panel_shown())
    print("ok: a click on the item opens the panel by it with its hints, twice; Escape and a click "
          "elsewhere close it (screenshot %s)" % shot)

    # The menu's first entry, chosen in the panel's copy of it, opens the panel's settings page.
    click_menu(menu, entries["Panel settings\u2026"])
    wait_for("the panel after the menu's Panel settings", desktop.panel_shown)
    desktop.xdotool("key", "Escape")
    time.sleep(0.2)
    if not desktop.panel_shown():
        raise Failure("Escape on the settings page closed the panel")
    desktop.xdotool("key", "Escape")
    wait_for("the panel to close on the second Escape", lambda: not desktop.panel_shown())
    print("ok: the menu's Panel settings opens the settings page, Escape goes back, then closes")

    # The tray's context-menu request counts as a right click: the panel opens (on its settings
    # page); Escape goes back to the main page, a second Escape closes it.
    item.ContextMenu(dbus.Int32(640), dbus.Int32(0), dbus_interface="org.kde.StatusNotifierItem")
    wait_for("the panel after the context-menu request", desktop.panel_shown)
    desktop.xdotool("key", "Escape")
    time.sleep(0.2)
    if not desktop.panel_shown():
        raise Failure("Escape on the settings page closed the panel")
    desktop.xdotool("key", "Escape")
    wait_for("the panel to close on the second Escape", lambda: not desktop.panel_shown())
    print("ok: the context-menu request opens the settings page, Escape goes back, then closes")

    desktop.xdotool("key", "ctrl+alt+d")
    wait_for("the panel after the hot key", desktop.panel_shown)
    desktop.xdotool("key", "ctrl+alt+d")
    wait_for("the panel to close on the hot key", lambda: not desktop.panel_shown())
    print("ok: the hot key toggles the panel")

    second = desktop.start([desktop.args.program], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        code = second.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise Failure("the second start did not end")
    if code != 0:
        raise Failure("the second start ended with %d: %s" % (code, second.stdout.read()))
    wait_for("the first instance's mixer window", desktop.mixer_shown)
    print("ok: a second start opens the running instance's mixer window")

    before = wait_for("the stored master volume", lambda: master_volume(desktop, folder) == 1.0)
    del before
    desktop.xdotool("key", "XF86AudioLowerVolume")
    wait_for("the master volume to go down one step",
             lambda: abs(master_volume(desktop, folder) - 0.95) < 1e-6)
    print("ok: the volume-down key lowers the software master by one step")

    # The remembered application is under control: its own sound is muted at the source, and a
    # tap, an aggregate device and an IO procedure render it (another set runs the master).
    report_path = env["TONLARK_AUDIO_REPORT"]
    program.send_signal(signal.SIGUSR1)
    controlled = wait_for("the audio report", lambda: read(report_path).strip())
    if "mutedProcesses=1" not in controlled or "taps=0" in controlled:
        raise Failure("the remembered application is not under control: %r" % controlled)
    os.remove(report_path)

    stop(program, "Tonlark")
    if os.path.exists(marker):
        raise Failure("the session marker is left after SIGTERM")
    report = read(report_path).strip()
    if report != "taps=0 aggregateDevices=0 ioProcs=0 mutedProcesses=0":
        raise Failure("the audio system after SIGTERM: %r" % report)
    print("ok: SIGTERM restores the sound and removes the marker")

    # The program said nothing but its own notices: no Qt or QML warning on the way.
    strange = [line for line in read(log_path).splitlines() if line and not line.startswith("tonlark: ")]
    if strange:
        raise Failure("unexpected output: %r" % strange)

    scaled_start(desktop, bus, strip)
    many_starts(desktop, bus, strip, 20)
    run_demo(desktop)


def scaled_start(desktop, bus, strip):
    """At a scale of 2 the 1280 x 800 screen is 640 x 400 points: the panel is cut to the screen's
    height and the mixer window fits inside the area the desktop panel leaves."""
    import dbus
    folder, env = desktop.profile("scaled")
    env = dict(env, QT_SCALE_FACTOR="2")
    log_path = os.path.join(folder, "tonlark.log")
    before = set(registered_items(bus))
    program = desktop.tonlark(env, log_path)
    items = wait_for("the scaled start's item", lambda: [i for i in registered_items(bus) if i not in before])
    item = bus.get_object(items[0].split("/")[0], "/StatusNotifierItem")
    # 428 points are 856 pixels.
    item.Activate(dbus.Int32(0), dbus.Int32(0), dbus_interface=ITEM)
    wait_for("the scaled panel", lambda: desktop.panel_window(1000))
    time.sleep(0.3)
    _, (x, y, w, h) = desktop.panel_window(1000)
    if y < strip or y + h > 800:
        raise Failure("the scaled panel is at %d,%d, %dx%d: not inside the screen below the desktop panel" % (x, y, w, h))
    desktop.xdotool("key", "Escape")
    wait_for("the scaled panel to close", lambda: not desktop.panel_window(1000))
    second = desktop.start([desktop.args.program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    second.wait(timeout=15)
    wait_for("the scaled mixer window", lambda: any(w >= 1000 for w, h in desktop.windows()))
    # The window with the window manager's frame around it (openbox's title bar and borders), once
    # the program has fitted the two.
    def placed():
        framed = []
        for window in desktop.window_ids():
            x, y, w, h = desktop.absolute_place(window)
            left, right, top, bottom = desktop.frame_extents(window)
            framed.append(((x, y, w, h), (left, right, top, bottom),
                           top > 0 and x - left >= 0 and y - top >= strip and x + w + right <= 1280
                           and y + h + bottom <= 800))
        return framed
    try:
        wait_for("the scaled mixer window and its frame inside the available area",
                 lambda: all(inside for _, _, inside in placed()), timeout=3)
    except Failure:
        raise Failure("a scaled window lies outside the available area with its frame: %r" % placed())
    stop(program, "the scaled start")
    print("ok: at a scale of 2 the panel and the mixer window (with its frame) stay inside the screen's available area")


def registered_items(bus):
    import dbus
    watcher = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    return [str(i) for i in watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                                        dbus_interface=dbus.PROPERTIES_IFACE)]


def many_starts(desktop, bus, strip, count):
    """Start after start with accessibility on, a second start racing each: every first start
    shows its item, opens its first panel below the desktop panel, and ends cleanly, by the menu's
    Quit or by SIGTERM."""
    import dbus
    folder, env = desktop.profile("starts")
    env = dict(env, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    marker = os.path.join(folder, "data", "Tonlark", "control-session.pending")
    for start in range(count):
        log_path = os.path.join(folder, "tonlark.log")
        before = set(registered_items(bus))
        program = desktop.tonlark(env, log_path)
        time.sleep(0.2)
        second = desktop.start([desktop.args.program], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            items = wait_for("the item of start %d" % (start + 1),
                             lambda: [i for i in registered_items(bus) if i not in before])
            item = bus.get_object(items[0].split("/")[0], "/StatusNotifierItem")
            try:
                code = second.wait(timeout=15)
            except subprocess.TimeoutExpired:
                raise Failure("the racing second start %d did not end" % (start + 1))
            if code != 0:
                raise Failure("the racing second start %d ended with %d: %s" % (start + 1, code, second.stdout.read()))
            # The second start asked for the mixer window; the first panel then opens over it.
            wait_for("the mixer window of start %d" % (start + 1), desktop.mixer_shown)
            item.Activate(dbus.Int32(0), dbus.Int32(0), dbus_interface=ITEM)
            wait_for("the first panel of start %d" % (start + 1), desktop.panel_window)
            _, (x, y, w, h) = desktop.panel_window()
            if y < strip or (x, y) == (0, 0):
                raise Failure("start %d's first panel opened at %d,%d over the desktop panel" % (start + 1, x, y))
            if program.poll() is not None:
                raise Failure("start %d ended by itself with %d" % (start + 1, program.returncode))
            if start % 2 == 0:
                menu, entries = menu_entries(bus, items[0].split("/")[0], item)
                click_menu(menu, entries["Quit Tonlark"])
                try:
                    code = program.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    raise Failure("start %d did not end on the menu's Quit" % (start + 1))
                if code != 0:
                    raise Failure("start %d ended with %d on the menu's Quit" % (start + 1, code))
            else:
                stop(program, "start %d" % (start + 1))
            if os.path.exists(marker):
                raise Failure("start %d left its session marker behind" % (start + 1))
            strange = [line for line in read(log_path).splitlines() if line and not line.startswith("tonlark: ")]
            if strange:
                raise Failure("unexpected output of start %d: %r" % (start + 1, strange))
        except Failure:
            print("--- tonlark output (start %d)\n%s" % (start + 1, read(log_path)))
            raise
        wait_for("the windows of start %d to go" % (start + 1), lambda: not desktop.windows())
    print("ok: %d starts with accessibility on and a racing second start, each ended cleanly" % count)


def run_demo(desktop):
    """Without a PipeWire server the program runs its demonstration and leaves the preferences alone."""
    folder, env = desktop.demo_profile("demo")
    defaults = os.path.join(folder, "config", "Tonlark", "defaults.json")
    subprocess.run([desktop.args.helper, "seed-defaults", defaults, DEMO_APP], check=True, env=desktop.env)
    with open(defaults, "rb") as f:
        stored = f.read()
    log_path = os.path.join(folder, "tonlark.log")
    program = desktop.tonlark(env, log_path)
    time.sleep(2.0)  # its hot key is grabbed once it runs
    desktop.xdotool("key", "ctrl+alt+d")
    wait_for("the demonstration's panel", desktop.panel_shown)
    time.sleep(0.5)  # let it draw
    shot = os.path.join(desktop.args.gallery, "desktop-demo-panel.png")
    subprocess.run(["/usr/bin/import", "-window", "root", shot], env=desktop.env, check=True)
    desktop.xdotool("key", "Escape")
    desktop.xdotool("key", "XF86AudioLowerVolume")
    time.sleep(0.5)
    stop(program, "the demonstration")
    with open(defaults, "rb") as f:
        if f.read() != stored:
            raise Failure("the demonstration changed the preferences file")
    if os.path.exists(os.path.join(folder, "config", "autostart")):
        raise Failure("the demonstration registered itself to start at login")
    strange = [line for line in read(log_path).splitlines() if line and not line.startswith("tonlark: ")]
    if strange:
        raise Failure("unexpected output in the demonstration: %r" % strange)
    print("ok: the demonstration leaves defaults.json byte for byte and registers no autostart entry (screenshot %s)" % shot)


def main():
    if len(sys.argv) in (3, 4) and sys.argv[1] == "--watcher":
        watcher_main(sys.argv[2], float(sys.argv[3]) if len(sys.argv) == 4 else 0.0)
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--gallery", required=True)
    desktop = Desktop(parser.parse_args())
    return run_on(desktop, lambda: run(desktop), ("grabbed", "late-host", "user", "demo"))


if __name__ == "__main__":
    sys.exit(main())
