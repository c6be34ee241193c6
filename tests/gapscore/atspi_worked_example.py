#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The worked example typed by an assistive-technology client.

Starts the built program on a private X server (Xvfb) with its own D-Bus session and the
AT-SPI accessibility bus, then, through the accessibility tree only (pyatspi), as a screen
reader or a switch-access tool would: finds the eight fields by their captions, types the
worked example into them (EditableText), presses the button named "Compute" (Action), and
reads the report back from the box named "Report" (Text). The report must hold the worked
example's lines exactly, and the program, laid out as installed, must have saved its data
file in the user's data folder.

Usage: atspi_worked_example.py GAPSCORE EXPECTED_REPORT WINDOWS_MODULE MODULE_FOLDER
(MODULE_FOLDER: where the installed program looks for its windows' module, relative to its
own folder)
Exit status 0 on success, 1 on a failure, 77 (skipped) when no X server, D-Bus session or
accessibility bus can be started on this machine.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
pyatspi = None  # imported once the test's own buses are set up

CAPTIONS_AND_VALUES = [
    ("Mean of the control or normative sample on Test X:", "100"),
    ("Standard deviation for the normative sample on Test X:", "15"),
    ("Mean of the control or normative sample on Test Y:", "100"),
    ("Standard deviation for the normative sample on Test Y:", "15"),
    ("Correlation between Tests X and Y in normative sample:", "0.6"),
    ("Sample size of the normative sample:", "30"),
    ("Individual's test score on Test X:", "80"),
    ("Individual's test score on Test Y:", "104"),
]
NAMED_BOXES = ["User's Notes:", "Description"]


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def fail(reason):
    print("FAIL: " + reason)
    sys.exit(1)


def wait_for(what, probe, seconds=60.0):
    """probe() until it gives something true; fails the test after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(0.2)


class Session:
    """Xvfb and a D-Bus session bus of the test's own; everything they start is ended."""

    def __init__(self, folder):
        self.processes = []
        self.folder = folder
        self.x_log = None

    def x_server_log(self):
        if not self.x_log or not os.path.exists(self.x_log):
            return ""
        with open(self.x_log, encoding="utf-8", errors="replace") as log:
            return log.read()

    def start_x_server(self):
        xvfb = shutil.which("Xvfb")
        if not xvfb:
            skip("Xvfb is not installed")
        read_end, write_end = os.pipe()
        # -noreset: by default the server resets whenever its last client leaves (the
        # accessibility bus launcher's brief connection is one), and drops any client that
        # is connecting at that moment, such as the program under test.
        self.x_log = os.path.join(self.folder, "xvfb.log")
        with open(self.x_log, "w") as log:
            server = subprocess.Popen(
                [xvfb, "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=log,
                start_new_session=True)
        self.processes.append(server)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            skip("Xvfb did not start")
        return ":" + number

    def start_session_bus(self):
        daemon = shutil.which("dbus-daemon")
        if not daemon:
            skip("dbus-daemon is not installed")
        # Its own process group: the accessibility bus it starts on demand ends with it.
        bus = subprocess.Popen(
            [daemon, "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            start_new_session=True)
        self.processes.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            skip("the D-Bus session bus did not start")
        return address

    def start(self, program, env):
        process = subprocess.Popen([program], env=env, cwd=self.folder, start_new_session=True)
        self.processes.append(process)
        return process

    def end(self):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                continue
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


def accessibility_bus_reachable():
    """True when the session bus can hand out the accessibility bus's address."""
    import dbus  # python3-dbus, a dependency of python3-pyatspi

    try:
        bus = dbus.SessionBus()
        a11y = bus.get_object("org.a11y.Bus", "/org/a11y/bus")
        return bool(a11y.GetAddress(dbus_interface="org.a11y.Bus"))
    except dbus.exceptions.DBusException as error:
        print("accessibility bus: " + str(error))
        return False


def descendants(accessible):
    stack = [accessible]
    while stack:
        node = stack.pop()
        yield node
        for i in range(node.childCount - 1, -1, -1):
            child = node.getChildAtIndex(i)
            if child is not None:
                stack.append(child)


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        application = desktop.getChildAtIndex(i)
        if application is not None and application.name == name:
            return application
    return None


def find_named(application, name, roles):
    """The first control on screen with this accessible name and one of these roles."""
    for node in descendants(application):
        if (node.name == name and node.getRoleName() in roles
                and node.getState().contains(pyatspi.STATE_SHOWING)):
            return node
    return None


def check_window(application, title_start):
    """The window whose title begins so is announced as a window (role frame, its title as its
    name), and no panel or frame inside it is left without a name."""
    def shown_window():
        for i in range(application.childCount):
            child = application.getChildAtIndex(i)
            if (child is not None and child.getRoleName() == "frame"
                    and child.name.startswith(title_start)
                    and child.getState().contains(pyatspi.STATE_SHOWING)):
                return child
        return None

    window = wait_for("a window of role frame named %r..." % title_start, shown_window)
    unnamed = [node.getRoleName() for node in descendants(window)
               if node is not window and node.getRoleName() in ("frame", "panel")
               and not node.name]
    if unnamed:
        fail("unnamed containers in %r: %s" % (window.name, ", ".join(unnamed)))
    print("window announced: frame %r" % window.name)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def main():
    if len(sys.argv) != 5:
        fail("usage: atspi_worked_example.py GAPSCORE EXPECTED_REPORT WINDOWS_MODULE MODULE_FOLDER")
    program, expected_path, module, module_folder = sys.argv[1:5]
    with open(expected_path, encoding="utf-8") as expected_file:
        expected = expected_file.read().splitlines()

    folder = tempfile.mkdtemp(prefix="gapscore-atspi-")
    session = Session(folder)
    try:
        # A copy of the program laid out as installed (bin beside share, the windows' module
        # where the installed program looks for it): it must keep its
        # data file in the user's data folder, never beside itself (nor in the build tree).
        bin_folder = os.path.join(folder, "bin")
        os.makedirs(os.path.join(folder, "share"))
        os.mkdir(bin_folder)
        copy = os.path.join(bin_folder, "gapscore")
        shutil.copy2(program, copy)
        installed_module_folder = os.path.normpath(os.path.join(bin_folder, module_folder))
        os.makedirs(installed_module_folder)
        shutil.copy2(module, installed_module_folder)
        runtime = os.path.join(folder, "runtime")
        os.mkdir(runtime, 0o700)

        display = session.start_x_server()
        os.environ.update({
            "DISPLAY": display,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_DATA_HOME": os.path.join(folder, "data"),
            "XDG_CONFIG_HOME": os.path.join(folder, "config"),
            "LC_ALL": "C",
        })
        os.environ.pop("QT_QPA_PLATFORM", None)
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.start_session_bus()
        if not accessibility_bus_reachable():
            skip("the AT-SPI accessibility bus cannot be started (at-spi2-core)")

        global pyatspi
        import pyatspi  # connects to the buses set above

        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        gapscore = session.start(copy, env)

        def started():
            if gapscore.poll() is not None:
                print(session.x_server_log())
                fail("gapscore ended with status %d before it showed its window"
                     % gapscore.returncode)
            return find_application("gapscore")

        application = wait_for("gapscore in the accessibility tree", started)

        check_window(application, "GAPSCORE.EXE: ")

        text_roles = {"text", "entry", "editbar"}
        fields = []
        for caption, _ in CAPTIONS_AND_VALUES:
            field = wait_for("the field named " + repr(caption),
                             lambda caption=caption: find_named(application, caption, text_roles))
            fields.append(field)
        for name in NAMED_BOXES:
            wait_for("the box named " + repr(name),
                     lambda name=name: find_named(application, name, text_roles))

        for field, (caption, value) in zip(fields, CAPTIONS_AND_VALUES):
            if not field.queryEditableText().insertText(0, value, len(value)):
                fail("could not type into " + repr(caption))
            shown = wait_for("the text of " + repr(caption),
                             lambda field=field: text_of(field) or None, 20)
            if shown != value:
                fail("%r shows %r, typed %r" % (caption, shown, value))
            print("typed %-6s into %s" % (value, caption))

        compute = find_named(application, "Compute", {"push button"})
        if compute is None:
            fail("no button named 'Compute'")
        action = compute.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        press = next((i for i, n in enumerate(names) if n in ("Press", "press", "click")), 0)
        print("pressing Compute by its action %r" % names[press])
        action.doAction(press)

        def report_text():
            report = find_named(application, "Report", text_roles)
            if report is None:
                return None
            text = text_of(report)
            return text if expected[-1] in text else None

        lines = wait_for("the report", report_text).splitlines()
        print("report read from the tree: %d lines" % len(lines))
        starts = [i for i in range(len(lines)) if lines[i:i + len(expected)] == expected]
        if not starts:
            print("\n".join(lines))
            fail("the report does not hold the worked example's lines")
        print("the worked example's %d lines match, from line %d" % (len(expected), starts[0] + 1))
        check_window(application, "Results viewer: GAPSCORE.EXE: ")
        saved = [os.path.join(root, name)
                 for root, _, names in os.walk(os.environ["XDG_DATA_HOME"])
                 for name in names if name == "gapscore.txt"]
        if os.path.exists(os.path.join(bin_folder, "gapscore.txt")) or len(saved) != 1:
            fail("the installed program did not keep its data file in the user's data folder")
        with open(saved[0], "rb") as data_file:
            stored = data_file.read()
        if stored != b"".join(value.encode() + b" " for _, value in CAPTIONS_AND_VALUES):
            fail("the data file holds %r" % stored)
        print("data file saved in " + os.path.relpath(saved[0], folder))
        if gapscore.poll() is not None:
            fail("gapscore ended with status %d" % gapscore.returncode)
        print("PASS")
        return 0
    finally:
        session.end()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
