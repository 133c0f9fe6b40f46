#!/usr/bin/python3
"""The program on a real X display and session bus of its own.

Starts Xvfb and a private dbus-daemon, a stand-in tray host (a StatusNotifierWatcher written for
this test) and Tonlark on the simulated audio system, then drives it from outside as a user
would: the tray item's activation, Escape, the panel hot key and the volume-down media key through
XTest (xdotool), a second start, a chord another client holds, and SIGTERM. Saves a screenshot of
the screen with the panel open.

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
  "processes": [{"pid": 4242, "executablePath": "/Applications/Player.app/Contents/MacOS/Player",
                 "startTime": 1766000000004242, "bundleID": "com.example.player",
                 "bundlePath": "/Applications/Player.app", "localizedName": "Player",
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


def watcher_main(address):
    """The stand-in tray host: enough of StatusNotifierWatcher for Qt to register its item."""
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
            return {"IsStatusNotifierHostRegistered": dbus.Boolean(True),
                    "ProtocolVersion": dbus.Int32(0),
                    "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s")}

    watcher = Watcher()
    name = dbus.service.BusName(WATCHER, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del watcher, name


class Failure(Exception):
    pass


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


def run(desktop):
    import dbus
    desktop.start_display()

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

    # The tray host, then the program with a remembered application and the software master on.
    watcher = desktop.start([sys.executable, __file__, "--watcher", desktop.env["DBUS_SESSION_BUS_ADDRESS"]],
                            stdout=subprocess.PIPE, text=True)
    if watcher.stdout.readline().strip() != "ready":
        raise Failure("the stand-in tray host did not start")
    bus = dbus.bus.BusConnection(desktop.env["DBUS_SESSION_BUS_ADDRESS"])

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

    item.Activate(dbus.Int32(640), dbus.Int32(0), dbus_interface="org.kde.StatusNotifierItem")
    wait_for("the panel after the item's activation", desktop.panel_shown)
    time.sleep(0.5)  # let it draw
    os.makedirs(desktop.args.gallery, exist_ok=True)
    shot = os.path.join(desktop.args.gallery, "desktop-panel.png")
    subprocess.run(["/usr/bin/import", "-window", "root", shot], env=desktop.env, check=True)
    panel = [w for w in desktop.xdotool("search", "--onlyvisible", "--class", "Tonlark").stdout.split()]
    desktops = [subprocess.run(["xprop", "-id", w, "_NET_WM_DESKTOP"], env=desktop.env, capture_output=True,
                               text=True).stdout for w in panel]
    if not any("4294967295" in d for d in desktops):
        raise Failure("the panel is not on every desktop: %r" % desktops)
    desktop.xdotool("key", "Escape")
    wait_for("the panel to close on Escape", lambda: not desktop.panel_shown())
    print("ok: activation opens the panel, Escape closes it (screenshot %s)" % shot)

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

    run_demo(desktop)


def run_demo(desktop):
    """Without a PipeWire server the program runs its demonstration and leaves the preferences alone."""
    folder, env = desktop.demo_profile("demo")
    defaults = os.path.join(folder, "config", "Tonlark", "defaults.json")
    subprocess.run([desktop.args.helper, "seed-defaults", defaults, DEMO_APP], check=True, env=desktop.env)
    with open(defaults, "rb") as f:
        stored = f.read()
    log_path = os.path.join(folder, "tonlark.log")
    program = desktop.tonlark(env, log_path)
    marker = os.path.join(folder, "data", "Tonlark", "control-session.pending")
    wait_for("the demonstration's control session", lambda: os.path.exists(marker))
    program.send_signal(signal.SIGUSR1)
    report_path = env["TONLARK_AUDIO_REPORT"]
    controlled = wait_for("the demonstration's audio report", lambda: read(report_path).strip())
    if "mutedProcesses=1" not in controlled:
        raise Failure("the demonstration's remembered player is not under control: %r" % controlled)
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
    print("ok: the demonstration controls its player and leaves defaults.json byte for byte (screenshot %s)" % shot)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--watcher":
        watcher_main(sys.argv[2])
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--gallery", required=True)
    desktop = Desktop(parser.parse_args())
    try:
        run(desktop)
    except Failure as failure:
        print("FAILED: %s" % failure)
        for name in ("grabbed", "user", "demo"):
            text = read(os.path.join(desktop.root, name, "tonlark.log"))
            if text:
                print("--- tonlark output (%s)\n%s" % (name, text))
        return 1
    finally:
        desktop.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
