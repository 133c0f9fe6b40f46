#!/usr/bin/python3
"""The panel's hot key pressed the moment the program's tray item appears, over many cold starts.

On one Xvfb display and private session bus with the stand-in tray host of desktop_test.py, starts
the program again and again; as soon as the host sees its item registered, presses Control-Alt-D
through XTest and waits for the panel. Every press must open it.

    first_hot_key_test.py --program tonlark [--starts 30]
"""
import argparse
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test  # noqa: E402
from desktop_test import WATCHER, Desktop, Failure, read, wait_for  # noqa: E402


def registered_items(watcher_object):
    import dbus
    return [str(i) for i in watcher_object.Get(WATCHER, "RegisteredStatusNotifierItems",
                                               dbus_interface=dbus.PROPERTIES_IFACE)]


def run(desktop, starts):
    import dbus
    desktop.start_display()
    # A client that stays connected: Xvfb resets when its last client leaves, and a program
    # starting during that reset cannot connect.
    desktop.start(["xprop", "-root", "-spy"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    watcher = desktop.start([sys.executable, desktop_test.__file__, "--watcher",
                             desktop.env["DBUS_SESSION_BUS_ADDRESS"]], stdout=subprocess.PIPE, text=True)
    if watcher.stdout.readline().strip() != "ready":
        raise Failure("the stand-in tray host did not start")
    bus = dbus.bus.BusConnection(desktop.env["DBUS_SESSION_BUS_ADDRESS"])
    watcher_object = bus.get_object(WATCHER, "/StatusNotifierWatcher")

    lost = []
    delays = []
    for start in range(starts):
        folder, env = desktop.profile("start-%d" % start)
        log_path = os.path.join(folder, "tonlark.log")
        known = set(registered_items(watcher_object))
        began = time.monotonic()
        with open(log_path, "w") as log:
            program = desktop.start([desktop.args.program], env=env, stdout=log, stderr=subprocess.STDOUT)
        deadline = began + 20
        while not set(registered_items(watcher_object)) - known:
            if program.poll() is not None:
                raise Failure("start %d ended with %d:\n%s" % (start, program.returncode, read(log_path)))
            if time.monotonic() > deadline:
                raise Failure("start %d: the tray item was never registered" % start)
            time.sleep(0.002)
        delays.append(time.monotonic() - began)
        desktop.xdotool("key", "ctrl+alt+d")
        try:
            wait_for("the panel", desktop.panel_shown, timeout=10)
        except Failure:
            lost.append(start)
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(timeout=15)
        except subprocess.TimeoutExpired:
            raise Failure("start %d did not end on SIGTERM" % start)
        wait_for("the panel to go", lambda: not desktop.panel_shown())
    print("tray item registered %.0f-%.0f ms after start" % (min(delays) * 1000, max(delays) * 1000))
    if lost:
        raise Failure("the hot key opened nothing in %d of %d cold starts (%r)" % (len(lost), starts, lost))
    print("ok: the hot key pressed as the tray item appears opened the panel in %d of %d cold starts"
          % (starts, starts))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--starts", type=int, default=30)
    args = parser.parse_args()
    desktop = Desktop(args)
    return desktop_test.run_on(desktop, lambda: run(desktop, args.starts))


if __name__ == "__main__":
    sys.exit(main())
