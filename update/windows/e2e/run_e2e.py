#!/usr/bin/env python3
"""The installer end to end under wine64, on a private Xvfb display.

Each case builds a fresh installation folder (a name with a space in it)
holding the real Tarvo_Nimbal_Unzip.exe and unzip32.dll and a stub
Tarvo_Nimbal.exe that records how it was started, and an update archive.
The probe starts the installer with an exact Windows command line, as a
shell would. The boxes are read on screen (titles and texts through
WM_GETTEXT by the probe, the icon's colour from a screenshot) and answered
with key presses sent by xdotool to the X server. Afterwards the case
checks the boxes seen, in order, the extracted files and the stub's start.

Screenshots of the banner with the closing-request box and of the password
prompt are kept in the work folder (banner-closing-request.png,
password-prompt.png).
"""
import argparse
import fcntl
import json
import os
import shutil
import subprocess
import sys
import threading
import time
import zipfile

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
SCREEN = (1280, 1024)

CAPTION = "Tools Ostrel Animateur"
APP_TITLE = "Tarvo_Nimbal_Unzip"
CLOSING = ("Veuillez vous assurer que le Nimbal est fermé avant d'installer "
           "la mise-à-jour.")
NOT_FOUND = "Fichier à dézipper non trouvé:\r\n\r\n"
FAILED = ("La mise-à-jour a échoué. Veuillez dézipper manuellement le fichier "
          "suivant:\r\n\r\n{archive}\r\n\r\nDans le dossier: {folder}")
SUCCESS = ("La mise-à-jour est en place. Le Nimbal va être relancé.\r\n\r\n"
           "Nombre de fichiers extraits: {count}")
ERROR = "La décompression de la mise-à-pour a échoué."
PROMPT = "Saisissez le mot de passe"

BOX_TIMEOUT = 30  # seconds for the next box, or the end of the run
GONE_TIMEOUT = 10  # seconds for an answered box to go away


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Desktop:
    """Xvfb, a wine prefix of our own, and the probe that looks into it."""

    def __init__(self, work, probe):
        self.work = work
        self.probe = probe
        self.xvfb = None
        self.watcher = None
        self.snapshot = []  # the visible windows, as the watcher last saw them
        self.reports = 0
        self.changed = threading.Condition()
        self.env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                        WINEPREFIX=os.path.join(work, "wineprefix"))

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
             "%dx%dx24" % SCREEN],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            self.env["DISPLAY"] = ":" + display.readline().strip()
        try:
            self.prepare_prefix()
            self.start_watcher()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        self.stop_watcher()
        self.stop_programs()
        self.xvfb.terminate()
        self.xvfb.wait(timeout=10)

    def prepare_prefix(self):
        prefix = self.env["WINEPREFIX"]
        with open(prefix + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(os.path.join(prefix, "system.reg")):
                # wineboot's status says little; the registry it leaves says it all.
                subprocess.run([WINE, "wineboot", "--init"], env=self.env, check=False,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                subprocess.run([WINESERVER, "-w"], env=self.env, check=True)
                if not os.path.exists(os.path.join(prefix, "system.reg")):
                    raise OSError("cannot create the wine prefix " + prefix)
            self.set_dpi(96)  # whatever an interrupted run left

    def stop_programs(self):
        """Ends every program of our private prefix."""
        subprocess.run([WINESERVER, "-k"], env=self.env, check=False)
        subprocess.run([WINESERVER, "-w"], env=self.env, check=False)

    def set_dpi(self, dpi):
        """The screen's dots per inch, for the programs started from now on."""
        subprocess.run([WINE, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                        "/t", "REG_DWORD", "/d", str(dpi), "/f"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.watcher:
            self.stop_watcher()
            self.start_watcher()

    def start_watcher(self):
        with self.changed:
            self.reports = 0
        self.watcher = subprocess.Popen([WINE, self.probe, "watch"], env=self.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        threading.Thread(target=self.follow, args=(self.watcher,), daemon=True).start()
        if self.wait_for(lambda windows: True, 30, after=0) is None:
            raise OSError("the window watcher does not report")

    def stop_watcher(self):
        if self.watcher:
            self.watcher.kill()
            self.watcher.wait()
            self.watcher = None

    def follow(self, watcher):
        for line in watcher.stdout:
            with self.changed:
                self.snapshot = json.loads(line.decode("ascii"))
                self.reports += 1
                self.changed.notify_all()

    def wait_for(self, condition, timeout, after=-1):
        """The first snapshot for which `condition` holds, or None at the timeout.
        Only snapshots after the watcher's first `after` reports count."""
        deadline = time.time() + timeout
        with self.changed:
            while True:
                if self.reports > after and condition(self.snapshot):
                    return self.snapshot
                left = deadline - time.time()
                if left <= 0:
                    return None
                self.changed.wait(min(left, 0.5))

    def run_probe(self, *args):
        done = subprocess.run([WINE, self.probe] + list(args), env=self.env, check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
        return [json.loads(line) for line in done.stdout.decode("ascii").splitlines() if line]

    def launch(self, command_line_file):
        return subprocess.Popen([WINE, self.probe, "launch", windows_path(command_line_file)],
                                env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def screenshot(self, png_path=None):
        """The screen as (width, height, RGB bytes); also saved when asked."""
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=self.env, check=True,
                             stdout=subprocess.PIPE).stdout
        if png_path:
            subprocess.run(["convert", "xwd:-", png_path], input=xwd, check=True)
        rgb = subprocess.run(["convert", "xwd:-", "-depth", "8", "rgb:-"], input=xwd,
                             check=True, stdout=subprocess.PIPE).stdout
        if len(rgb) != SCREEN[0] * SCREEN[1] * 3:
            raise ValueError("unexpected screenshot size %d" % len(rgb))
        return SCREEN[0], SCREEN[1], rgb


def icon_colour(screen, rect):
    """'information' (blue), 'error' (red) or 'none' for a box's icon area."""
    width, _, pixels = screen
    totals = [0, 0, 0]
    for y in range(rect[1], rect[3]):
        for x in range(rect[0], rect[2]):
            at = (y * width + x) * 3
            for channel in range(3):
                totals[channel] += pixels[at + channel]
    red, green, blue = totals
    if blue > red * 1.3 and blue > green:
        return "information"
    if red > blue * 1.3 and red > green * 1.3:
        return "error"
    return "none"


def describe_box(window, screen):
    """Title, text, icon and whether it is our password prompt."""
    children = window["children"]
    texts = [c["title"] for c in children if c["class"].lower() == "static" and c["id"] == 0xFFFF]
    icons = [c for c in children if c["class"].lower() == "static" and (c["style"] & 0x1F) == 3]
    edits = [c for c in children if c["class"].lower() == "edit"]
    statics = [c["title"] for c in children if c["class"].lower() == "static" and c["title"]]
    return {
        "title": window["title"],
        "text": texts[0] if texts else (statics[0] if statics else ""),
        "icon": icon_colour(screen, icons[0]["rect"]) if icons else "none",
        "password": bool(edits) and all(e["style"] & 0x20 for e in edits),  # ES_PASSWORD
    }


def is_box(window):
    return window["class"] == "#32770" and window["title"] != ""


class Case:
    """One run of the installer in its own installation folder."""

    def __init__(self, name, root, installer_files):
        self.name = name
        self.folder = os.path.join(root, name)
        shutil.rmtree(self.folder, ignore_errors=True)
        self.install = os.path.join(self.folder, "Nimbal app")
        os.makedirs(self.install)
        for source, target in installer_files:
            shutil.copyfile(source, os.path.join(self.install, target))
        self.stub_record = os.path.join(self.install, "Tarvo_Nimbal.exe.started")
        self.failures = []

    def path(self, relative):
        return os.path.join(self.folder, relative)

    def target_folder(self):
        return windows_path(self.install) + "\\"

    def check(self, condition, message):
        if not condition:
            self.failures.append("%s: %s" % (self.name, message))

    def check_equal(self, seen, expected, what):
        self.check(seen == expected, "%s: expected %r, saw %r" % (what, expected, seen))

    def run(self, desktop, argument_text, answer, on_box=None):
        """Starts the installer with `argument_text` after its quoted path;
        `answer(box)` gives the keys for each box. Returns the boxes seen."""
        command_file = self.path("command line.txt")
        with open(command_file, "w", encoding="utf-8", newline="") as out:
            out.write('"%s" %s' % (windows_path(os.path.join(self.install,
                                                              "Tarvo_Nimbal_Unzip.exe")),
                                   argument_text))
        launcher = desktop.launch(command_file)
        boxes = []
        try:
            while True:
                window = self.next_box(desktop, launcher)
                if window is None:
                    break
                time.sleep(0.3)  # painted before it is photographed
                screen = desktop.screenshot()
                box = describe_box(window, screen)
                boxes.append(box)
                print("  %s box: %r %r (%s icon)" % (self.name, box["title"], box["text"][:300],
                                                    box["icon"]), flush=True)
                if on_box:
                    on_box(desktop, box, len(boxes))
                self.answer(desktop, window, answer(box))
        finally:
            if launcher.poll() is None:
                # A run left hanging must not leave its boxes to the next case.
                self.check(False, "the installer had to be stopped")
                desktop.stop_programs()
                launcher.kill()
            launcher.wait()
        # The probe reports the installer's exit status on its last line.
        self.exit_code = None
        for line in launcher.stdout.read().decode("ascii", "replace").splitlines():
            if line.startswith("{"):
                self.exit_code = json.loads(line).get("exit_code")
        return boxes

    def check_exit_code(self, expected):
        self.check_equal(self.exit_code, expected, "exit code")

    def next_box(self, desktop, launcher):
        deadline = time.time() + BOX_TIMEOUT
        while time.time() < deadline:
            # Every box of ours has a title; a box seen without one is still
            # being built and its texts are not there yet.
            windows = desktop.wait_for(lambda ws: any(is_box(w) for w in ws), 0.3)
            if windows:
                return next(w for w in windows if is_box(w))
            if launcher.poll() is not None:
                return None
        self.check(False, "no box and no end within %d s" % BOX_TIMEOUT)
        return None

    def answer(self, desktop, window, keys):
        left, top, right, bottom = window["rect"]
        # The key goes to the window under the pointer (no window manager).
        desktop.xdotool("mousemove", str((left + right) // 2), str((top + bottom) // 2))
        for key in keys:
            if key.startswith("type:"):
                desktop.xdotool("type", "--delay", "40", key[len("type:"):])
            else:
                desktop.xdotool("key", key)
        gone = desktop.wait_for(lambda ws: all(w["handle"] != window["handle"] for w in ws),
                                GONE_TIMEOUT)
        self.check(gone is not None, "box %r still open after %s" % (window["title"], keys))

    def check_boxes(self, boxes, expected):
        """`expected`: (title, text, icon) per box, in order."""
        seen = [(b["title"], b["text"], b["icon"]) for b in boxes]
        self.check_equal(seen, expected, "boxes")

    def check_stub(self, started):
        if not started:
            self.check(not os.path.exists(self.stub_record), "the main application was started")
            return
        record = {}
        if os.path.exists(self.stub_record):
            with open(self.stub_record, encoding="utf-8") as lines:
                record = dict(line.rstrip("\n").split("=", 1) for line in lines if "=" in line)
        self.check_equal(record.get("command_line"),
                         '"%sTarvo_Nimbal.exe"' % self.target_folder(), "stub command line")
        self.check_equal(record.get("uses_show_window"), "1", "STARTF_USESHOWWINDOW")
        self.check_equal(record.get("show_window"), "3", "show state (SW_SHOWMAXIMIZED)")

    def check_files(self, expected):
        for relative, content in expected.items():
            path = os.path.join(self.install, relative)
            if not os.path.isfile(path):
                self.check(False, "not extracted: " + relative)
                continue
            with open(path, "rb") as data:
                self.check(data.read() == content, "wrong content: " + relative)


def press_return(_box):
    return ["Return"]


def make_zip(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, content in members.items():
            archive.writestr(name, content)


def pixels(twips, dpi):
    return int(twips * dpi / 1440 + 0.5)


def check_banner(case, desktop, dpi=96):
    """The banner as it stands while a box is open, at `dpi` dots per inch."""
    banners = [w for w in desktop.snapshot if w["class"] == "NimbalBanner"]
    if not banners:
        case.check(False, "no visible banner")
        return
    banner = banners[0]
    left, top, right, bottom = banner["rect"]
    # A 7875 x 405 twips client area, moved to ((screen - width) / 2, 0) in twips.
    width, height = pixels(7875, dpi), pixels(405, dpi)
    screen_twips = SCREEN[0] * 1440 / dpi
    expected_left = pixels(screen_twips / 2 - width * 1440 / dpi / 2, dpi)
    case.check_equal([left, top, right - left, bottom - top], [expected_left, 0, width, height],
                     "banner position and size")
    case.check_equal(banner["client"], [width, height], "banner client area")
    case.check_equal(banner["title"], CAPTION, "banner caption")
    case.check(banner["style"] & 0x80000000 and not banner["style"] & 0x00C40000,
               "banner is a popup without caption or frame")
    case.check(banner["exstyle"] & 0x80, "banner is a tool window (no taskbar button)")
    labels = banner["children"]
    case.check_equal([c["title"] for c in labels], ["Mise-à-jour du Nimbal"], "banner label")
    if labels:
        case.check_equal(labels[0]["rect"][0:2], [left + pixels(2310, dpi), 0],
                         "label at 2310, 0 twips")


def case_success(desktop, case, args):
    """Archive path with spaces, unquoted; Escape dismisses the closing box."""
    make_zip(case.path("maj 1.zip"), {
        "lisezmoi.txt": b"nouvelle version\r\n",
        "data/config.ini": b"[nimbal]\r\nversion=2\r\n",
        "data/sous dossier/vide.bin": b"\x00\x01\x02",
    })
    with open(os.path.join(case.install, "lisezmoi.txt"), "wb") as old:
        old.write(b"ancienne version\r\n")
    archive = windows_path(case.path("maj 1.zip"))

    def look(desktop_, box, number):
        if number == 1:
            desktop_.screenshot(os.path.join(args.work, "banner-closing-request.png"))
            check_banner(case, desktop_)

    boxes = case.run(desktop, archive,
                     lambda box: ["Escape"] if box["text"] == CLOSING else ["Return"], look)
    case.check_boxes(boxes, [(CAPTION, CLOSING, "information"),
                             (CAPTION, SUCCESS.format(count=3), "information")])
    case.check_files({"lisezmoi.txt": b"nouvelle version\r\n",
                      "data/config.ini": b"[nimbal]\r\nversion=2\r\n",
                      "data/sous dossier/vide.bin": b"\x00\x01\x02"})
    case.check_stub(started=True)
    case.check_exit_code(0)


def case_not_found(desktop, case, _args):
    archive = windows_path(case.path("absente.zip"))
    boxes = case.run(desktop, archive, press_return)
    case.check_boxes(boxes, [(CAPTION, NOT_FOUND + archive, "information")])
    case.check_stub(started=False)
    case.check_exit_code(3)


def case_damaged(desktop, case, _args):
    """Not a ZIP file: the library's message, then the failure report."""
    with open(case.path("maj.zip"), "wb") as damaged:
        damaged.write(b"PK\x03\x04 ceci n'est pas une archive" * 8)
    archive = windows_path(case.path("maj.zip"))
    boxes = case.run(desktop, archive, press_return)
    # The library's own message is its business: only the box is checked.
    message = boxes[1]["text"] if len(boxes) > 1 else ""
    case.check_boxes(boxes, [
        (CAPTION, CLOSING, "information"),
        (APP_TITLE, message, "none"),
        (CAPTION, FAILED.format(archive=archive, folder=case.target_folder()), "information"),
    ])
    case.check_stub(started=False)
    case.check_exit_code(12)  # the library's result: damaged archive


def make_encrypted_zip(case, name, content, password):
    source = case.path("source")
    os.makedirs(source)
    with open(os.path.join(source, name), "wb") as member:
        member.write(content)
    subprocess.run(["7zz", "a", "-tzip", "-mem=ZipCrypto", "-p" + password, case.path("maj.zip"),
                    name], cwd=source, check=True, stdout=subprocess.DEVNULL)
    return windows_path(case.path("maj.zip"))


def case_password(desktop, case, args):
    """An encrypted archive: our prompt takes the password typed."""
    archive = make_encrypted_zip(case, "secret.txt", b"contenu chiffre\r\n", "nimbal")
    prompts = []

    def answer(box):
        if box["password"]:
            prompts.append(box)
            return ["type:nimbal", "Return"]
        return ["Return"]

    def look(desktop_, box, _number):
        if box["password"]:
            desktop_.screenshot(os.path.join(args.work, "password-prompt.png"))

    boxes = case.run(desktop, archive, answer, look)
    case.check_boxes([b for b in boxes if not b["password"]], [
        (CAPTION, CLOSING, "information"),
        (CAPTION, SUCCESS.format(count=1), "information"),
    ])
    case.check_equal([(p["title"], p["text"]) for p in prompts], [(APP_TITLE, PROMPT)],
                     "password prompts")
    case.check_files({"secret.txt": b"contenu chiffre\r\n"})
    case.check_stub(started=True)
    case.check_exit_code(0)


def case_password_declined(desktop, case, _args):
    """Escape at the prompt is no password: the extraction fails, one prompt only."""
    archive = make_encrypted_zip(case, "secret.txt", b"contenu chiffre\r\n", "nimbal")
    boxes = case.run(desktop, archive,
                     lambda box: ["type:faux", "Escape"] if box["password"] else ["Return"])
    case.check_equal([b["password"] for b in boxes], [False, True, False, False],
                     "closing box, one prompt, the library's message, the failure box")
    if len(boxes) == 4:
        case.check_equal(boxes[3]["text"],
                         FAILED.format(archive=archive, folder=case.target_folder()),
                         "failure box")
    case.check(not os.path.exists(os.path.join(case.install, "secret.txt")),
               "extracted without a password")
    case.check_stub(started=False)
    case.check_exit_code(14)


def case_quoted(desktop, case, _args):
    """Quotes stay part of the path; no file name can hold them."""
    make_zip(case.path("maj.zip"), {"a.txt": b"a"})
    boxes = case.run(desktop, '"%s"' % windows_path(case.path("maj.zip")), press_return)
    case.check_boxes(boxes, [(CAPTION, ERROR, "error")])
    case.check_stub(started=False)
    case.check_exit_code(1)


def case_blank(desktop, case, _args):
    """Only spaces after the program: nothing is shown, nothing started."""
    boxes = case.run(desktop, "    ", press_return)
    case.check_boxes(boxes, [])
    case.check_stub(started=False)
    case.check_exit_code(2)


def case_high_dpi(desktop, case, _args):
    """At 144 dpi the banner keeps its size in twips and its place."""
    desktop.set_dpi(144)
    try:
        boxes = case.run(desktop, windows_path(case.path("absente.zip")), press_return,
                         lambda desktop_, box, number: check_banner(case, desktop_, 144))
    finally:
        desktop.set_dpi(96)
    case.check_equal(len(boxes), 1, "boxes")


def case_resources(desktop, case, _args):
    """The executable's own icon, manifest and version, as Windows reads them."""
    found = desktop.run_probe("resources",
                              windows_path(os.path.join(case.install, "Tarvo_Nimbal_Unzip.exe")))
    resources = found[0] if found else {}
    case.check_equal([(i["width"], i["height"], i["bits"]) for i in resources.get("icon", [])],
                     [(16, 16, 24), (32, 32, 24), (48, 48, 24), (64, 64, 24)], "icon images")
    manifest = resources.get("manifest", "")
    for needed in ('level="asInvoker"', ">true</dpiAware>", ">PerMonitorV2</dpiAwareness>",
                   'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'):
        case.check(needed in manifest, "manifest lacks " + needed)
    case.check_equal(resources.get("description"), "Mise-à-jour du Nimbal", "file description")


def tree(root, skip):
    """{relative path: content or None for a folder} under root, the folder
    `skip` and the command line file of the run left out."""
    found = {}
    for dirpath, dirnames, names in os.walk(root):
        dirnames[:] = [d for d in dirnames if os.path.join(dirpath, d) != skip]
        for name in dirnames:
            found[os.path.relpath(os.path.join(dirpath, name), root)] = None
        for name in names:
            if name == "command line.txt":
                continue
            with open(os.path.join(dirpath, name), "rb") as data:
                found[os.path.relpath(os.path.join(dirpath, name), root)] = data.read()
    return found


def case_hostile_command_lines(desktop, case, _args):
    """Each command line gives the outcome the run defines; only the
    installation's lisezmoi.txt is ever written, and only on success."""
    make_zip(case.path("maj.zip"), {"lisezmoi.txt": b"maj\r\n"})
    make_zip(case.path("\u66f4\u65b0 \U0001F600.zip"), {"lisezmoi.txt": b"unicode\r\n"})
    # What the ANSI copy of that name would match, were its "?" wildcards.
    make_zip(case.path("ab cd.zip"), {"lisezmoi.txt": b"autre\r\n"})
    folder = windows_path(case.folder)
    long_name = folder + "\\" + "n" * 300 + ".zip"
    # The whole command line stays under its limit of 32767 characters.
    huge_name = folder + "\\" + "h" * (32000 - len(folder)) + ".zip"
    chinese = folder + "\\\u66f4\u65b0 \U0001F600.zip"
    # Title and text of each box; the library's own message is its business.
    # (A box wider than the screen hides its icon from the screenshot.)
    error = [(CAPTION, ERROR)]
    updated = [(CAPTION, CLOSING), (CAPTION, SUCCESS.format(count=1))]

    def not_found(text):
        return [(CAPTION, NOT_FOUND + text)]

    def failed(text):
        return [(CAPTION, CLOSING), (APP_TITLE, None),
                (CAPTION, FAILED.format(archive=text, folder=case.target_folder()))]

    rows = [  # what, argument text, the outcomes it may have
        ("trailing blanks", folder + "\\maj.zip   ", [updated]),  # Windows drops them
        ("trailing tab", folder + "\\maj.zip\t", [error]),
        ("blanks and tabs only", "  \t ", [[]]),
        ("unbalanced quote", '"' + folder + "\\maj.zip", [error]),
        ("embedded quote", folder + '\\m"aj.zip', [error]),
        ("wildcard matching", folder + "\\ma?.zip", [updated]),
        ("wildcard matching nothing", folder + "\\absente*.zip",
         [not_found(folder + "\\absente*.zip")]),
        # Beyond MAX_PATH the search says not found, or fails.
        ("name over 260 characters", long_name, [not_found(long_name), error]),
        ("path near 32767 characters", huge_name, [not_found(huge_name), error]),
        # The library gets an ANSI copy of the path, which cannot name it.
        ("Chinese and emoji", chinese, [failed(chinese)]),
    ]
    for what, text, expected in rows:
        with open(os.path.join(case.install, "lisezmoi.txt"), "wb") as old:
            old.write(b"ancien\r\n")
        if os.path.exists(case.stub_record):
            os.remove(case.stub_record)
        outside = tree(case.folder, case.install)
        boxes = case.run(desktop, text, press_return)
        seen = [(b["title"], b["text"] if b["title"] != APP_TITLE else None) for b in boxes]
        library = [b["text"] for b in boxes if b["title"] == APP_TITLE]
        print("  %s: %s -> %d boxes %s" % (case.name, what, len(seen), library), flush=True)
        case.check(seen in expected, "%s: boxes %.600r" % (what, seen))
        with open(os.path.join(case.install, "lisezmoi.txt"), "rb") as data:
            content = data.read()
        case.check(content == (b"maj\r\n" if seen == updated else b"ancien\r\n"),
                   "%s: lisezmoi.txt is %r" % (what, content))
        case.check(tree(case.folder, case.install) == outside, what + ": a file outside changed")
        case.check_stub(started=seen == updated)


def ours_left(folder):
    """Temporary, backup and journal files of the library left in `folder`."""
    left = []
    for dirpath, _, names in os.walk(folder):
        left += [os.path.relpath(os.path.join(dirpath, n), folder) for n in names
                 if n.startswith(".nzu") or n.startswith(".nimbal-unzip")]
    return sorted(left)


def case_self_update(desktop, case, _args):
    """The update holds the running installer and its loaded library: both
    are replaced; the old copies, moved aside, are gone by the next run."""
    new_files = {}
    for name in ("Tarvo_Nimbal_Unzip.exe", "unzip32.dll"):
        with open(os.path.join(case.install, name), "rb") as running:
            # Still a working program: data after the image is no part of it.
            new_files[name] = running.read() + b"\0nouvelle version"
    new_files["lisezmoi.txt"] = b"version 2\r\n"
    make_zip(case.path("maj.zip"), new_files)
    boxes = case.run(desktop, windows_path(case.path("maj.zip")), press_return)
    case.check_boxes(boxes, [(CAPTION, CLOSING, "information"),
                             (CAPTION, SUCCESS.format(count=3), "information")])
    case.check_files(new_files)
    case.check_stub(started=True)
    left = ours_left(case.install)
    print("  %s: left after the run that replaced itself: %r" % (case.name, left))
    # Whatever could not go yet is in the journal, for the next run.
    journal = os.path.join(case.install, ".nimbal-unzip.journal")
    listed = ""
    if os.path.exists(journal):
        with open(journal, encoding="utf-8") as lines:
            listed = lines.read()
    for name in left:
        case.check(name == ".nimbal-unzip.journal" or ("L\t%s\n" % name) in listed,
                   "left behind and not in the journal: " + name)

    # The new installer and library run the next update and clean up.
    if os.path.exists(case.stub_record):
        os.remove(case.stub_record)
    make_zip(case.path("maj 3.zip"), {"lisezmoi.txt": b"version 3\r\n"})
    boxes = case.run(desktop, windows_path(case.path("maj 3.zip")), press_return)
    case.check_boxes(boxes, [(CAPTION, CLOSING, "information"),
                             (CAPTION, SUCCESS.format(count=1), "information")])
    case.check_files(dict(new_files, **{"lisezmoi.txt": b"version 3\r\n"}))
    case.check_equal(ours_left(case.install), [], "left after the next run")


CASES = [case_resources, case_success, case_not_found, case_damaged, case_password,
         case_password_declined, case_quoted, case_blank, case_high_dpi, case_self_update,
         case_hostile_command_lines]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("installer", "library", "stub", "probe", "work"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--only", help="run the cases whose name contains this text")
    parser.add_argument("--part", default="0/1", metavar="K/N",
                        help="run every N-th case from the K-th (0-based), for N runs side by side")
    args = parser.parse_args()
    part, parts = (int(number) for number in args.part.split("/"))
    for option in ("installer", "library", "stub", "probe", "work"):
        setattr(args, option, os.path.abspath(getattr(args, option)))
    os.makedirs(args.work, exist_ok=True)
    installer_files = [(args.installer, "Tarvo_Nimbal_Unzip.exe"),
                       (args.library, "unzip32.dll"), (args.stub, "Tarvo_Nimbal.exe")]
    failures = []
    with Desktop(args.work, args.probe) as desktop:
        for index, run_case in enumerate(CASES):
            name = run_case.__name__[len("case_"):]
            if index % parts != part or (args.only and args.only not in name):
                continue
            started = time.time()
            case = Case(name, os.path.join(args.work, "cases"), installer_files)
            try:
                run_case(desktop, case, args)
            except (subprocess.SubprocessError, OSError, ValueError) as error:
                case.check(False, "stopped: %r" % error)
            status = "ok" if not case.failures else "FAILED"
            print("%-18s %-6s %.1f s" % (name, status, time.time() - started), flush=True)
            failures += case.failures
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
