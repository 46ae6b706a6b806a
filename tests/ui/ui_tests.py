#!/usr/bin/env python3
"""Tallivo Scanner in a real X window: Xvfb, the accessibility tree and real key presses and
clicks (uidriver/driver.py), against the bundled demo server. Each test gets its own server, its
own display and session bus, a throw-away HOME and a private unlocked keyring. uidriver/driver.py
is kept here as a copy of the shared UI driver, so that the suite runs from the repository alone.

Usage: ui_tests.py --app PATH/tallivo-scanner --server PATH/tallivo-demo-server
                   [--shots DIR] [TEST ...]
Ends with the line "N passed, M failed"; the exit status is 1 when a test failed.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "uidriver"))
from driver import App, UIError, _pdeathsig  # noqa: E402

EMAIL = "einlass@tallivo.example"
PASSWORD = "Einlass-Demo-2025"
TFA_EMAIL = "leitung@tallivo.example"
TFA_PASSWORD = "Sicher mit Code & Zweitfaktor"

# Tickets of the demo server's "Produktiv" data.
MULTI_A = "Q7XK2M9P"     # Jürgen Müller and one escort: the guest list view
MULTI_B = "T5GH3J9K"     # Klaus Becker and three escorts
SINGLE_PDF = "X3CV6B9N"  # Katarzyna Nowak alone, PDF badge: checked in at once
SINGLE_PDF_2 = "Q3WE8R5T"  # Wolfgang Böhm alone, PDF badge
UNKNOWN = "ZERO-0"       # no such ticket: the failure view

# Window sizes of the sweep: the smallest phone, the default, a few desktop ones, and the whole
# screen (what maximising does without a window manager).
SCREEN = (1920, 1200)
SIZES = [(320, 480), (420, 820), (600, 820), (1280, 720), (1920, 1080), SCREEN]

WINDOW_TITLE = "Tallivo Scanner"


class Failed(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


# ------------------------------------------------------------------------------- fixture ----
class DemoServer:
    """The demo server on a free port; writes the client configuration for it."""

    def __init__(self, binary, workdir, options=()):
        self.config = os.path.join(workdir, "tallivo-scanner.ini")
        self.log_path = os.path.join(workdir, "demo-server.log")
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen([binary, "--port", "0", "--print-config", self.config,
                                          *options],
                                         stdout=log, stderr=subprocess.STDOUT,
                                         stdin=subprocess.DEVNULL, preexec_fn=_pdeathsig)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            text = self.log()
            if "Running until stopped" in text:
                break
            if self.proc.poll() is not None:
                raise UIError("the demo server exited:\n" + text)
            time.sleep(0.05)
        else:
            raise UIError("the demo server did not start:\n" + self.log())
        self.base = re.search(r"Produktiv base URL:\s*(\S+)", self.log()).group(1)

    def log(self):
        with open(self.log_path, "rb") as fh:
            return fh.read().decode("utf-8", "replace")

    def ticket(self, code):
        return f"{self.base}checkin/{code}?lang=de"

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Context:
    """What one test works with: the server, the program in its window, the screenshot folder."""

    def __init__(self, args, name):
        self.args = args
        self.name = name
        self.tmp = tempfile.mkdtemp(prefix="tallivo-ui-")
        self.server = DemoServer(args.server, self.tmp)
        self.app = None
        self.shots = 0

    def use_server(self, options):
        """A server started with these options in place of the default one (before start())."""
        self.server.stop()
        self.server = DemoServer(self.args.server, self.tmp, options)

    def start(self, size=(480, 900), fit_window=True, config=None):
        home = os.path.join(self.tmp, "home")
        for sub in ("data", "config"):
            os.makedirs(os.path.join(home, sub), exist_ok=True)
        env = {"HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"),
               "XDG_CONFIG_HOME": os.path.join(home, "config"),
               "TALLIVO_SCANNER_CONFIG": config or self.server.config, "TZ": "UTC",
               "LANG": "C.UTF-8"}
        self.app = App.start([self.args.app], env=env, size=size, fit_window=fit_window,
                             timeout=60, setup=["echo -n tallivo-ui | gnome-keyring-daemon "
                                                "--unlock --components=secrets >/dev/null"])
        return self.app

    def shot(self, label, folder=None):
        folder = folder or self.args.shots
        if not folder or self.app is None:
            return
        self.shots += 1
        path = os.path.join(folder, f"{self.name}-{self.shots:02d}-{label}.png")
        try:
            self.app.screenshot(path, window_only=True)
        except Exception as e:  # a missing ImageMagick must not fail a test
            print(f"  (no screenshot {path}: {e})")

    def close(self, failed):
        try:
            if failed and self.app is not None:
                self.shot("failure", self.args.shots or self.tmp)
                print("--- program output (tail) ---")
                print(self.app.log[-4000:])
        finally:
            if self.app is not None:
                self.app.stop()
            self.server.stop()
            if not failed:
                shutil.rmtree(self.tmp, ignore_errors=True)
            else:
                print(f"  kept {self.tmp}")


# ------------------------------------------------------------------------------- helpers ----
def main_window(app):
    ids = app.xdo("search", "--onlyvisible", "--name", f"^{WINDOW_TITLE}$", check=False).split()
    check(ids, "the main window is not shown")
    return ids[0]


def window_rect(app):
    for window in app.windows():
        if window.name == WINDOW_TITLE:
            return window.rect
    return None


def resize(app, width, height):
    """Size the main window as a window manager would, then wait until the program has it."""
    wid = main_window(app)
    if (width, height) == SCREEN:
        app.xdo("windowmove", wid, "0", "0", check=False)
    app.xdo("windowsize", wid, str(width), str(height), check=False)
    app.wait_until(lambda: not app.running()
                   or (window_rect(app) or (0, 0, 0, 0))[2:] == (width, height),
                   10, f"window size {width}x{height}")
    time.sleep(0.15)
    check(app.running(),
          f"the program ended after resizing to {width}x{height}:\n{app.log[-4000:]}")


def sweep(ctx, label, probe):
    """Every size of the sweep, then back to the size the window had: the program keeps running
    and still shows `probe` (find() criteria) at each size."""
    app = ctx.app
    start = window_rect(app)
    for width, height in SIZES:
        resize(app, width, height)
        app.find(**probe, timeout=5)
        if (width, height) == SIZES[0] or (width, height) == SCREEN:
            ctx.shot(f"{label}-{width}x{height}")
    resize(app, start[2], start[3])
    app.find(**probe, timeout=5)


def sign_in(app, email=EMAIL, password=PASSWORD):
    app.type_text(app.find(role="field", name="E-Mail"), email)
    app.type_text(app.find(role="password", name="Passwort"), password + "\n")


def wait_menu(app):
    app.find(role="button", name="CHECKIN", timeout=20)


def scan_field(app):
    return app.find(role="field", name="Scanner Input")


def tab(app, name):
    app.click(app.find(role="button", name=name))


# --------------------------------------------------------------------------------- tests ----
def test_resize_sweep(ctx):
    """Every screen survives and keeps its content from 320x480 to the whole screen."""
    app = ctx.start(size=SCREEN, fit_window=False)
    app.find(role="button", name="Einloggen", timeout=20)
    sweep(ctx, "login-sheet-never-opened", dict(role="button", name="Einloggen"))

    app.click(app.find(role="button", name="Server-Umgebung"))
    app.find(role="button", name="Produktiv")
    sweep(ctx, "login-sheet-open", dict(role="button", name="Produktiv"))
    app.click(app.find(role="button", name="Produktiv"))
    app.wait_gone(role="button", name="Produktiv")
    sweep(ctx, "login-sheet-closed", dict(role="button", name="Einloggen"))

    app.click(app.find(role="button", name="App Info"))
    app.find(role="button", name="Zum Impressum")
    sweep(ctx, "app-info-pushed", dict(role="button", name="Zum Impressum"))
    app.click(app.find(role="button", name="Back"))
    app.find(role="button", name="Einloggen")

    sign_in(app, TFA_EMAIL, TFA_PASSWORD)
    app.find(role="field", name="Zwei-Faktor Code", timeout=15)
    sweep(ctx, "two-factor", dict(role="field", name="Zwei-Faktor Code"))
    app.click(app.find(role="button", name="Zurück"))

    app.type_text(app.find(role="field", name="E-Mail"), EMAIL, clear=True)
    app.type_text(app.find(role="password", name="Passwort"), PASSWORD + "\n", clear=True)
    wait_menu(app)
    sweep(ctx, "checkin-scan-field", dict(role="field", name="Scanner Input"))

    app.type_text(scan_field(app), ctx.server.ticket(MULTI_A) + "\n", clear=True)
    app.find(role="check box", name=re.compile("Hauptgast: Jürgen Müller"), timeout=15)
    sweep(ctx, "checkin-guest-list", dict(role="button", name="Alle Auschecken"))

    app.type_text(scan_field(app), ctx.server.ticket(UNKNOWN) + "\n", clear=True)
    app.find(role="label", text="Fehler!", timeout=15)
    sweep(ctx, "checkin-failure", dict(role="button", name="Nächsten Gast scannen"))
    app.click(app.find(role="button", name="Nächsten Gast scannen"))

    app.type_text(scan_field(app), ctx.server.ticket(SINGLE_PDF) + "\n", clear=True)
    app.find(role="label", text="Erfolg!", timeout=15)
    sweep(ctx, "checkin-success", dict(role="button", name="Namenschild drucken"))

    app.click(app.find(role="button", name="Namenschild drucken"))
    app.find(role="button", name="Cancel", timeout=20)
    sweep(ctx, "print-dialog", dict(role="button", name="Cancel"))
    app.click(app.find(role="button", name="Cancel"))
    app.wait_gone(role="button", name="Cancel", timeout=10)

    for name, probe in [("SEARCH", dict(role="field", name="Name, E-Mail, Firma, …")),
                        ("SETTINGS",
                         dict(role="label", text="Welche Aktion soll ausgeführt werden?")),
                        ("ACCOUNT", dict(role="button", name="Ausloggen")),
                        ("APP INFOS", dict(role="button", name="Zum Impressum"))]:
        tab(app, name)
        app.find(**probe, timeout=15)
        sweep(ctx, "tab-" + name.replace(" ", "-").lower(), probe)
        if name == "SEARCH":
            app.click(app.find(role="button", name="Jürgen Müller", timeout=15))
            app.find(role="button", name="Auswahl Einchecken")
            sweep(ctx, "search-expanded", dict(role="button", name="Auswahl Einchecken"))


def focused(app):
    """(role, text) of the element with the keyboard focus, or None."""
    for node in app.screen():
        if "focused" in node["states"]:
            return node["role"], node["text"]
    return None


def wait_focus(app, role, text, timeout=5):
    """An empty field is known by its name."""
    app.wait_until(lambda: focused(app) == (role, text), timeout,
                   f"keyboard focus on {role} {text!r}")


def wedge(app, ticket):
    """A ticket as a keyboard-wedge scanner types it into whatever has the focus: fast, then
    Return."""
    app.type_text(None, ticket + "\n")


def test_keyboard_door(ctx):
    """The door without a mouse: sign in, tickets typed in a row as a scanner types them, a
    failure acknowledged with Enter, and the next ticket."""
    app = ctx.start()
    app.find(role="button", name="Einloggen", timeout=20)
    app.key("Tab")
    wait_focus(app, "text", "E-Mail")
    app.type_text(None, f"{EMAIL}\t{PASSWORD}\n")
    wait_menu(app)
    wait_focus(app, "text", "Scanner Input")
    app.type_delay_ms = 3

    first = ctx.server.ticket(MULTI_A)
    wedge(app, first)
    app.find(role="check box", name=re.compile("^Hauptgast: Jürgen Müller"), timeout=15)
    check(scan_field(app).content == first, "the ticket stays in the field")
    ctx.shot("first-ticket")

    second = ctx.server.ticket(MULTI_B)
    wedge(app, second)
    app.find(role="check box", name=re.compile("^Hauptgast: Klaus Becker"), timeout=15)
    check(not app.exists(role="check box", name=re.compile("Jürgen Müller")),
          "the first guest's rows are gone")
    check(scan_field(app).content == second,
          f"the second ticket replaced the first: {scan_field(app).content!r}")
    ctx.shot("second-ticket")

    # The next ticket typed while the focus is on a button under the rows is looked up: the
    # button's Return is not pressed for the guest before.
    for _ in range(12):
        if focused(app) == ("push button", "Einchecken"):
            break
        app.key("Tab")
    wait_focus(app, "push button", "Einchecken")
    wedge(app, first)
    app.find(role="check box", name=re.compile("^Hauptgast: Jürgen Müller"), timeout=15)
    wait_focus(app, "text", first)
    check(not app.exists(role="label", text="Erfolg!")
          and not app.exists(role="label", text="Fehler!"), "the button was not pressed")
    wedge(app, second)
    app.find(role="check box", name=re.compile("^Hauptgast: Klaus Becker"), timeout=15)

    wedge(app, f"{ctx.server.base}checkin/{UNKNOWN}")
    app.find(role="label", text="Fehler!", timeout=15)
    app.find(role="label", text=re.compile(r"Keinen Gast für diese ID gefunden$"))
    wait_focus(app, "push button", "Nächsten Gast scannen")
    ctx.shot("failure")
    app.key("Return")
    app.wait_gone(role="label", text="Fehler!")
    wait_focus(app, "text", "Scanner Input")
    check(scan_field(app).content == "", "the field is empty for the next ticket")

    wedge(app, ctx.server.ticket(SINGLE_PDF))
    app.find(role="label", text="Erfolg!", timeout=15)
    wait_focus(app, "text", "Scanner Input")
    ctx.shot("next-guest-checked-in")


def test_search_by_keyboard(ctx):
    """SEARCH without a mouse: the field keeps the focus when the results come, Tab reaches the
    rows, and the outcome of a check-in and the way back each hand the focus on."""
    app = ctx.start()
    app.find(role="button", name="Einloggen", timeout=20)
    sign_in(app)
    wait_menu(app)
    tab(app, "SEARCH")
    field = app.find(role="field", name="Name, E-Mail, Firma, …", timeout=15)
    app.type_text(field, "stadtwerke\n")
    app.find(role="button", name="Jürgen Müller", timeout=15)
    wait_focus(app, "text", "stadtwerke")
    app.key("Tab")
    wait_focus(app, "push button", "Jürgen Müller")
    app.key("Return")
    app.find(role="button", name="Alle Einchecken", timeout=15)
    for _ in range(12):
        if focused(app) == ("push button", "Alle Einchecken"):
            break
        app.key("Tab")
    wait_focus(app, "push button", "Alle Einchecken")
    app.key("Return")
    app.find(role="label", text="Erfolg!", timeout=15)
    wait_focus(app, "push button", "Namenschild drucken")
    ctx.shot("outcome-focused")
    app.key("Tab")
    wait_focus(app, "push button", "Zur Gästeliste")
    app.key("Return")
    app.find(role="button", name="Jürgen Müller", timeout=15)
    wait_focus(app, "text", "stadtwerke")


EVENT_FIRST = "   Sommerempfang Lindenhof"
EVENT_SECOND = "   Fachkongress Digitale Verwaltung"


def event_select(app):
    return app.find(role="combo box", name=re.compile("Sommerempfang|Fachkongress"), timeout=15)


def event_list_shown(app):
    return app.exists(role="menu item", name=EVENT_SECOND, timeout=5)


def test_event_select_by_mouse(ctx):
    """A click opens the event select's list, a click in the list chooses the event: the search
    field is emptied and that event is searched."""
    app = ctx.start()
    sign_in(app)
    wait_menu(app)
    tab(app, "SEARCH")
    field = app.find(role="field", name="Name, E-Mail, Firma, …", timeout=15)
    app.type_text(field, "Müller\n")
    app.find(role="button", name="Jürgen Müller", timeout=15)
    # A banner lies over the top of the screen, where the select is, and takes a click there.
    app.wait_gone(text="Erfolgreich eingelogt.", timeout=10)
    app.click(event_select(app))
    check(event_list_shown(app), "a click did not open the event list")
    ctx.shot("event-list-open")
    app.click(app.find(role="menu item", name=EVENT_SECOND))
    app.wait_gone(role="menu item", name=EVENT_SECOND, timeout=5)
    check(event_select(app).name == EVENT_SECOND, "the second event is shown as chosen")
    app.wait_until(lambda: field.content == "", 5, "the search field emptied")
    app.wait_gone(role="button", name="Jürgen Müller", timeout=15)


def test_event_select_by_keyboard(ctx):
    """The select is a stop of Tab and Shift+Tab next to the search field; Return, Space and
    Alt+Down open its list, Escape closes it without a choice, Return in the list chooses."""
    app = ctx.start()
    sign_in(app)
    wait_menu(app)
    tab(app, "SEARCH")
    field = app.find(role="field", name="Name, E-Mail, Firma, …", timeout=15)
    app.focus(field)
    # The pointer away from where the list opens: the entry under it would be highlighted.
    app.xdo("mousemove", "5", str(app.size[1] // 2))
    app.key("shift+Tab")
    app.wait_until(lambda: event_select(app).focused, 5, "keyboard focus on the event select")
    ctx.shot("event-select-focused")
    for keys in (["Return"], ["space"], ["alt+Down"]):
        app.key(*keys)
        check(event_list_shown(app), f"{'+'.join(keys)} did not open the event list")
        app.key("Escape")
        app.wait_gone(role="menu item", name=EVENT_SECOND, timeout=5)
        check(event_select(app).name == EVENT_FIRST, "closing the list chose nothing")
        check(event_select(app).focused, "the select keeps the focus when its list closes")
    app.key("Return")
    check(event_list_shown(app), "Return did not open the event list again")
    app.key("Down", "Return")
    app.wait_gone(role="menu item", name=EVENT_SECOND, timeout=5)
    app.wait_until(lambda: event_select(app).name == EVENT_SECOND, 5, "the second event chosen")
    app.key("Tab")
    wait_focus(app, "text", "Name, E-Mail, Firma, …")


def test_scan_without_click(ctx):
    """A wedge scanner types with no click first: the scan field has the keys whenever the
    CHECKIN tab comes up (after a login, back from another tab, at start with the stored session,
    after a log-out and a new login)."""

    def scan(app, ticket, main_guest, moment):
        wedge(app, ctx.server.ticket(ticket))
        check(app.exists(role="check box", name=re.compile("^Hauptgast: " + main_guest),
                         timeout=15), f"the ticket typed {moment} reached the scan field")

    app = ctx.start()
    sign_in(app)
    wait_menu(app)
    scan(app, MULTI_A, "Jürgen Müller", "after the login")
    tab(app, "SEARCH")
    # The SEARCH tab's own field keeps what is typed there while that tab is shown.
    app.type_text(app.find(role="field", name="Name, E-Mail, Firma, …"), "Becker")
    wait_focus(app, "text", "Becker")
    tab(app, "CHECKIN")
    scan(app, MULTI_B, "Klaus Becker", "back on the CHECKIN tab")

    app.stop()
    app = ctx.start()
    wait_menu(app)
    scan(app, MULTI_A, "Jürgen Müller", "at start with the stored session")

    tab(app, "ACCOUNT")
    app.click(app.find(role="button", name="Ausloggen"))
    sign_in(app)
    wait_menu(app)
    scan(app, MULTI_B, "Klaus Becker", "after a log-out and a new login")


def test_wedge_queue_on_a_slow_server(ctx):
    """Tickets typed at wedge speed while each lookup takes longer than the next ticket takes to
    come: every ticket is checked in once, the newest on screen, the others in banners."""
    ctx.use_server(["--lookup-delay-ms", "1500", "--log-requests"])
    app = ctx.start()
    sign_in(app)
    wait_menu(app)
    wait_focus(app, "text", "Scanner Input")
    app.type_delay_ms = 3
    # One person each, not checked in: each scan checks its guest in at once.
    queue = [("N1LC5S8W", "Lukas Hoffmann"), ("F2QW7K9L", "Thomas Meier"),
             ("Y2TR5E7W", "Jürgen Schulz")]
    for code, _ in queue:
        wedge(app, ctx.server.ticket(code))
        time.sleep(0.55)
    for _, name in queue[:-1]:
        check(app.exists(role="label", text="Erfolgreich eingecheckt: " + name, timeout=15),
              f"the overtaken scan of {name} was told in a banner")
    app.find(role="label", text="Erfolg!", timeout=15)
    ctx.shot("wedge-queue")

    def posted(code):
        return ctx.server.log().count(f"Request: POST /apiExtern/events/visitors/{code}/checkInOut")
    app.wait_until(lambda: all(posted(code) == 1 for code, _ in queue), 10,
                   "one check-in on the wire per ticket")


def test_placeholder_server_is_named(ctx):
    """A machine whose configuration names only the build's placeholder servers: the login screen
    says that no server is set up here and where the file goes, before anyone tries to sign in."""
    config = os.path.join(ctx.tmp, "placeholder.ini")
    with open(config, "w") as fh:
        fh.write("prodBaseUrl=https://app.tallivo.invalid/\n"
                 "testBaseUrl=https://test.tallivo.invalid/\n")
    app = ctx.start(config=config)
    app.find(role="label", text=re.compile("^Für diesen Rechner ist kein Server eingerichtet"),
             timeout=20)
    ctx.shot("placeholder-server")


def test_start_window(ctx):
    """As a window manager gets it: on a screen smaller than the window would like, the window
    starts within the screen, with its icon set."""
    screen = (800, 600)
    app = ctx.start(size=screen, fit_window=False)
    app.find(role="field", name="E-Mail", timeout=20)
    x, y, width, height = window_rect(app)
    check(x >= 0 and y >= 0 and x + width <= screen[0] and y + height <= screen[1],
          f"the window {width}x{height}+{x}+{y} is not within the screen {screen}")
    app.wait_until(lambda: "_NET_WM_ICON(CARDINAL)" in app.run(
        ["xprop", "-id", main_window(app), "_NET_WM_ICON"])[1], 10, "the window's icon")
    ctx.shot("start-800x600")


SEED = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "tools",
                    "demo-server", "seed.json")


def ticket_with_badge(kind):
    """A one-person registration of the demo data whose badge is of this kind: its scan checks
    the guest in or out at once and offers the badge."""
    with open(SEED, encoding="utf-8") as fh:
        seed = json.load(fh)
    for registration in seed["produktiv"]["registrations"]:
        if (registration.get("badge") == kind and not registration.get("escorts")
                and registration.get("status") in ("CONFIRMED", "APPEARED")):
            return registration["ticketCode"]
    raise Failed(f"the demo data has no one-person registration with a {kind!r} badge")


NO_BADGE = "Kein Namenschild zum drucken verfügbar"
CANNOT_OPEN = "Das Namenschild konnte nicht zum Drucken geöffnet werden."

# Badge kinds of the demo data and what a press of "Namenschild drucken" shows.
BADGE_CASES = [
    ("pdf", "dialog"),
    ("pdf-rooted-path", "dialog"),  # a label path with a leading "/": requested as "//…"
    ("html", NO_BADGE),  # the server's page for "no badge": <!doctype html>
    ("html-upper-case", CANNOT_OPEN),  # an error page: <!DOCTYPE HTML>
    ("not-a-pdf", CANNOT_OPEN),  # bytes that are no PDF
]


def test_badges(ctx):
    """"Namenschild drucken" on the CHECKIN tab: a PDF opens the print dialog (cancelled here),
    anything else says in a red banner why nothing prints, and the screen stays as it was."""
    app = ctx.start()
    sign_in(app)
    wait_menu(app)
    for kind, expected in BADGE_CASES:
        wedge(app, ctx.server.ticket(ticket_with_badge(kind)))
        app.find(role="label", text="Erfolg!", timeout=15)
        app.click(app.find(role="button", name="Namenschild drucken"))
        if expected == "dialog":
            cancel = app.find(role="button", name="Cancel", timeout=20)
            ctx.shot(f"badge-{kind}")
            app.click(cancel)
            app.wait_gone(role="button", name="Cancel", timeout=10)
        else:
            app.find(text=expected, timeout=10)
            ctx.shot(f"badge-{kind}")
            check(not app.exists(role="button", name="Cancel"), f"a {kind} badge opened a dialog")
        check(app.running(), f"the program ended after the {kind} badge")
        app.find(role="label", text="Erfolg!")
        app.find(role="button", name="Namenschild drucken")
        wait_focus(app, "text", "Scanner Input")


NO_CAMERA = "Keine Kamera gefunden"


def test_camera_without_camera(ctx):
    """The camera button on a machine without a camera: the camera page says so at every window
    size, closes with Escape and with its close button, and each time the keys are back in the
    scan field; a ticket typed afterwards still goes through."""
    app = ctx.start()
    sign_in(app)
    wait_menu(app)
    wait_focus(app, "text", "Scanner Input")
    # The login banner lies over the top of the tab, where the camera button is.
    app.wait_gone(text="Erfolgreich eingelogt.", timeout=10)
    for way in ("Escape", "close button"):
        app.click(app.find(role="button", name="Mit der Kamera scannen"))
        app.find(role="label", text=NO_CAMERA, timeout=20)
        check(app.running(), "the program ended on the camera page")
        if way == "Escape":
            ctx.shot("no-camera")
            app.key("Escape")
        else:
            sweep(ctx, "no-camera", {"role": "label", "text": NO_CAMERA})
            app.click(app.find(role="button", name="Schließen"))
        app.wait_gone(role="label", text=NO_CAMERA, timeout=10)
        wait_focus(app, "text", "Scanner Input")
    wedge(app, ctx.server.ticket(MULTI_A))
    app.find(role="check box", name=re.compile("^Hauptgast: Jürgen Müller"), timeout=15)


def test_sign_in_without_server(ctx):
    """Sign-in with the server gone: the door is told that there is no connection, never that
    the password is wrong, and the button can be pressed again."""
    app = ctx.start()
    app.find(role="button", name="Einloggen", timeout=20)
    ctx.server.stop()
    sign_in(app)
    app.find(text="Keine Verbindung zum Server.", timeout=20)
    app.find(text="Fehler beim Einloggen mit Passwort.")
    ctx.shot("no-server")
    # Until the banners have gone by themselves, none of them blames the password.
    deadline = time.monotonic() + 15
    while True:
        check(not app.exists(text="Passwort ungültig."),
              "a sign-in without a server blamed the password")
        if not app.exists(text="Keine Verbindung zum Server."):
            break
        check(time.monotonic() < deadline, "the banners stayed")
        time.sleep(0.1)
    check(not app.exists(text="Passwort ungültig."),
          "a sign-in without a server blamed the password")
    app.find(role="button", name="Einloggen")


TESTS = [test_resize_sweep, test_keyboard_door, test_search_by_keyboard, test_event_select_by_mouse,
         test_event_select_by_keyboard, test_scan_without_click, test_badges,
         test_camera_without_camera, test_wedge_queue_on_a_slow_server, test_sign_in_without_server,
         test_placeholder_server_is_named, test_start_window]


# -------------------------------------------------------------------------------- runner ----
def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--shots", default=os.environ.get("TALLIVO_SCREENSHOT_DIR", ""),
                        help="save screenshots of the screens into this folder")
    parser.add_argument("tests", nargs="*", help="names of the tests to run (default: all)")
    args = parser.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    chosen = [t for t in TESTS if not args.tests or t.__name__ in args.tests]
    passed = failed = 0
    for test in chosen:
        started = time.monotonic()
        ctx = None
        ok = False
        try:
            ctx = Context(args, test.__name__)
            test(ctx)
            ok = True
        except Exception:
            traceback.print_exc()
        finally:
            if ctx is not None:
                ctx.close(failed=not ok)
        print(f"{'PASS' if ok else 'FAIL'} {test.__name__} ({time.monotonic() - started:.1f} s)",
              flush=True)
        passed += ok
        failed += not ok
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not chosen else 0


if __name__ == "__main__":
    sys.exit(main())
