#!/usr/bin/env python3
"""The DOS door on DOSBox's live console, as a caller at the PC meets it:
DOSBox in a window on a virtual display (Xvfb), the door started by a
batch file as a DOS host starts it ("MOXPEEK SAMPLE\\DOOR.SYS"), keys typed
into the window with xdotool, the ERRORLEVEL written to a file, and after
the door, the keys it left for the next program (KEYLEFT.EXE).

The page is compared as a picture: DOSBox showing the door, against the
same DOSBox showing the POSIX door's bytes for the same files with TYPE
(DOSBox's console draws ANSI), so font and renderer are the same; the
date's row and the animation's row are left out.

Ctrl-Break is F12 here, through CBREAK.COM (ctrl_break.s): DOSBox drops
Ctrl+Pause before DOS sees it.

    live_test.py DOS_BUILD_DIR POSIX_DOOR SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox  # noqa: E402

WIDTH, HEIGHT, ROW = 640, 400, 16  # 80 x 25 cells of 8 x 16 pixels
DATE_ROW, ANIMATION_ROW = 6, 22
CONFIG = dosbox.CONFIG.replace("output=surface", "output=surface\nwindowresolution=original").replace(
    "cycles=max", "cycles=auto")


class Display:
    """An X server of the test's own, on the first free display number."""

    def __enter__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24",
                                        "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ":" + f.readline().strip()
        return self

    def __exit__(self, *_):
        self.server.kill()
        self.server.wait()


class Dosbox:
    """One DOSBox in a window, running the batch lines COMMANDS in DRIVE."""

    def __init__(self, display, drive, commands):
        self.display, self.drive = display, drive
        with open(os.path.join(drive, "RUN.BAT"), "wb") as batch:
            batch.write(("\r\n".join(["@ECHO OFF"] + commands + ["ECHO.>DONE.TXT"]) + "\r\n").encode("ascii"))
        config = os.path.join(drive, "DOSBOX.CNF")
        with open(config, "w") as f:
            f.write(CONFIG)
        self.env = dict(os.environ, DISPLAY=display.name, SDL_AUDIODRIVER="dummy", HOME=drive)
        self.process = subprocess.Popen(
            ["dosbox", "-conf", config, "-noconsole", "-c", f"mount c {drive}", "-c", "c:", "-c", "CALL RUN.BAT",
             "-c", "exit"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window()

    def window(self):
        # Asked each time: DOSBox makes its window again as it sets its mode.
        found = self.xdotool("search", "--sync", "--onlyvisible", "--class", "dosbox", timeout=60)
        return found.split()[-1]

    def xdotool(self, *args, timeout=10):
        return subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=timeout, check=True).stdout.decode()

    def type(self, *keys):
        """Keys by their X names; "alt+224" is typed on the number pad with
        Alt held, as a character code page 437 has no key for is."""
        for key in keys:
            window = self.window()
            if key.startswith("alt+") and key[4:].isdigit():
                self.xdotool("keydown", "--window", window, "Alt_L")
                for digit in key[4:]:
                    self.xdotool("key", "--window", window, f"KP_{digit}")
                self.xdotool("keyup", "--window", window, "Alt_L")
            else:
                self.xdotool("key", "--window", window, key)
            time.sleep(0.1)

    def picture(self):
        """The window's pixels, three bytes each, row by row."""
        done = subprocess.run(["import", "-window", self.window(), "-depth", "8", "rgb:-"], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30, check=True)
        if len(done.stdout) != WIDTH * HEIGHT * 3:
            raise RuntimeError(f"a picture of {len(done.stdout)} bytes, not {WIDTH} x {HEIGHT}")
        return done.stdout

    def done(self):
        return os.path.exists(os.path.join(self.drive, "DONE.TXT"))

    def wait_done(self, seconds):
        return wait_for(self.done, seconds)

    def close(self):
        self.process.kill()
        self.process.wait()


def rows_of(picture, first, last):
    """Text rows FIRST to LAST (1-based) of a picture."""
    return picture[(first - 1) * ROW * WIDTH * 3:last * ROW * WIDTH * 3]


def page_part(picture):
    """The picture less the date's and the animation's rows."""
    return (rows_of(picture, 1, DATE_ROW - 1) + rows_of(picture, DATE_ROW + 1, ANIMATION_ROW - 1) +
            rows_of(picture, ANIMATION_ROW + 1, 25))


def lit(picture):
    """How many of the pixels' colour bytes are not 0: 0 for a black picture."""
    return len(picture) - picture.count(0)


def asking(picture):
    """The question alone on the cleared screen: one row lit, well lit."""
    lit_rows = [lit(rows_of(picture, row, row)) for row in range(1, 26)]
    return sum(1 for n in lit_rows if n) == 1 and max(lit_rows) > 500


def wait_for(test, seconds):
    ends = time.monotonic() + seconds
    while time.monotonic() < ends:
        if test():
            return True
        time.sleep(0.25)
    return False


def ctrl_break_program(source, scratch):
    """CBREAK.COM, assembled from ctrl_break.s."""
    objects, program = os.path.join(scratch, "CBREAK.O"), os.path.join(scratch, "CBREAK.COM")
    subprocess.run(["as", "--32", os.path.join(source, "tests", "dos", "ctrl_break.s"), "-o", objects], check=True)
    subprocess.run(["ld", "-m", "elf_i386", "-Ttext", "0x100", "-e", "0x100", "--oformat", "binary", objects, "-o",
                    program], check=True)
    return program


def lay_out(drive, source, build, door_sys, ctrl_break):
    os.makedirs(os.path.join(drive, "SAMPLE"))
    for name in os.listdir(os.path.join(source, "data", "sample")):
        shutil.copy(os.path.join(source, "data", "sample", name), os.path.join(drive, "SAMPLE", name))
    with open(os.path.join(drive, "SAMPLE", "DOOR.SYS"), "wb") as f:
        f.write(door_sys)
    shutil.copy(os.path.join(source, "data", "MOXPEEK.ANS"), drive)
    shutil.copy(os.path.join(build, "moxpeek.exe"), os.path.join(drive, "MOXPEEK.EXE"))
    shutil.copy(os.path.join(build, "tests", "keyleft.exe"), os.path.join(drive, "KEYLEFT.EXE"))
    shutil.copy(os.path.join(source, "third_party", "dos", "cwsdpmi", "CWSDPMI.EXE"), drive)
    shutil.copy(ctrl_break, drive)


def posix_page(posix_door, source, door_sys):
    """The POSIX door's bytes for the same files up to its key wait."""
    with tempfile.TemporaryDirectory() as place:
        with open(os.path.join(place, "DOOR.SYS"), "wb") as f:
            f.write(door_sys)
        shutil.copy(os.path.join(source, "data", "MOXPEEK.ANS"), place)
        done = subprocess.run([posix_door, "DOOR.SYS"], cwd=place, input=b"yx", stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=60)
    # A key already there: the wait ends before its first frame, after its
    # cursor move to the animation's row.
    wait = b"\x1b[%d;35H" % ANIMATION_ROW
    return done.stdout[:done.stdout.rindex(wait) + len(wait)]


def with_time_left(door_sys, seconds):
    lines = door_sys.split(b"\r\n")
    lines[17] = str(seconds).encode()  # line 18: the caller's time in seconds
    return b"\r\n".join(lines)


# Each row: the keys typed and the checks between them, the exit status,
# the keys the door leaves for the next program.
ROWS = [
    ("Y, the page, a key", ["question", ("y",), "page", ("x",)], 0, "none"),
    ("N", ["question", ("n",)], 0, "none"),
    ("Enter", ["question", ("Return",)], 0, "none"),
    ("Ctrl-C at the question is a key it ignores", ["question", ("ctrl+c",), "asking", ("n",)], 0, "none"),
    ("Ctrl-C in the key wait", ["question", ("y",), "page", ("ctrl+c",)], 130, "none"),
    ("Ctrl-Break at the question is a key it ignores", ["question", ("F12",), "asking", ("n",)], 0, "none"),
    ("Ctrl-Break in the key wait", ["question", ("y",), "page", ("F12",)], 130, "none"),
    ("function keys at the question, one ending the wait",
     ["question", ("shift+F6", "alt+F7"), "asking", ("y",), "page", ("F3",)], 0, "none"),
    ("the question's time-out", ["question", "time-out"], 0, "none"),
    # Code page 437's alpha (E0h, the first byte of a grey key's pair) and a
    # key typed within one pass of the key wait, both waiting when the pass
    # ends: the alpha ends the wait, and the key is a key of its own, left
    # for the next program (78h, the x).
    ("an alpha and a key in the key wait", ["question", ("y",), "page", ("alt+224", "x")], 0, "78"),
    # 0xFF 0xFA on a keyboard are keys, not a telnet subnegotiation: ignored
    # at the question; in the key wait the first ends it, and the second is
    # the next program's, as any key typed after the one that ends it.
    ("Alt+255 Alt+250 at the question, then yes",
     ["question", ("alt+255", "alt+250", "y"), "page", ("x",)], 0, "none"),
    ("Alt+255 Alt+250 in the key wait", ["question", ("y",), "page", ("alt+255", "alt+250")], 0, "FA"),
]


def run_row(display, scratch, n, row, build, source, reference, sample_door_sys, ctrl_break):
    name, steps, status, left = row
    drive = os.path.join(scratch, f"R{n}")
    os.makedirs(drive)
    door_sys = with_time_left(sample_door_sys, 30) if "time-out" in steps else sample_door_sys
    lay_out(drive, source, build, door_sys, ctrl_break)
    box = Dosbox(display, drive, ["CBREAK", "CLS", "MOXPEEK SAMPLE\\DOOR.SYS"] + dosbox.status_lines("ST.TXT") +
                 ["KEYLEFT LEFT.TXT"])
    problems = []
    try:
        started = time.monotonic()
        for step in steps:
            if isinstance(step, tuple):
                box.type(*step)
            elif step == "question":
                if not wait_for(lambda: asking(box.picture()), 60):
                    problems.append("no question on the first row")
                    break
                started = time.monotonic()
            elif step == "asking":
                time.sleep(1.5)
                if box.done() or not asking(box.picture()):
                    problems.append("the keys were taken for an answer")
                    break
            elif step == "page":
                if not wait_for(lambda: page_part(box.picture()) == page_part(reference), 30):
                    picture = box.picture()
                    differ = sum(1 for i in range(0, len(picture), 3) if picture[i:i + 3] != reference[i:i + 3])
                    kept = keep(build, f"R{n}", picture, reference)
                    problems.append(f"the page differs from the POSIX door's in {differ} pixels "
                                    f"(the date's and the animation's rows among them): {kept}")
                    break
            elif step == "time-out":
                if not box.wait_done(90):
                    problems.append("the question did not end at the caller's time")
                elif not 25 <= time.monotonic() - started <= 60:
                    problems.append(f"the question ended after {time.monotonic() - started:.1f} s, not 30")
        if not problems and not box.wait_done(60):
            problems.append("the door did not end")
        got = dosbox.read_status(os.path.join(drive, "ST.TXT"))
        if not problems and got != status:
            problems.append(f"exit status {got}, expected {status}")
        if not problems:
            with open(os.path.join(drive, "LEFT.TXT")) as f:
                keys = f.read().strip()
            if keys != left:
                problems.append(f"keys left for the next program: {keys}")
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        # DOSBox's window gone before the row's end: the door ended early.
        problems.append(f"DOSBox no longer there to take a step ({e.cmd[1]}); the door ended with "
                        f"{dosbox.read_status(os.path.join(drive, 'ST.TXT'))}")
    finally:
        box.close()
    return problems


def keep(build, name, *pictures):
    """The pictures as PNG files, for whoever reads why a row failed."""
    kept = os.path.join(build, "live-pictures")
    os.makedirs(kept, exist_ok=True)
    paths = []
    for n, picture in enumerate(pictures):
        path = os.path.join(kept, f"{name}-{n}.png")
        subprocess.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", "-depth", "8", "rgb:-", path], input=picture,
                       check=True)
        paths.append(path)
    return " and ".join(paths)


def reference_page(display, scratch, page):
    """The POSIX door's page as DOSBox draws it with TYPE."""
    drive = os.path.join(scratch, "TYPE")
    os.makedirs(drive)
    with open(os.path.join(drive, "PAGE.ANS"), "wb") as f:
        f.write(page)
    box = Dosbox(display, drive, ["CLS", "TYPE PAGE.ANS", "PAUSE >NUL"])
    try:
        # Drawn when two pictures a second apart agree, the page on them.
        previous = None
        for _ in range(60):
            time.sleep(1)
            picture = box.picture()
            if picture == previous and lit(page_part(picture)) > 10000:
                return picture
            previous = picture
        raise RuntimeError("TYPE never finished drawing the POSIX door's page")
    finally:
        box.close()


def main():
    build, posix_door, source = (os.path.abspath(a) for a in sys.argv[1:4])
    with open(os.path.join(source, "data", "sample", "DOOR.SYS"), "rb") as f:
        sample_door_sys = f.read()
    failures = []
    with tempfile.TemporaryDirectory() as scratch, Display() as display:
        reference = reference_page(display, scratch, posix_page(posix_door, source, sample_door_sys))
        ctrl_break = ctrl_break_program(source, scratch)
        for n, row in enumerate(ROWS, 1):
            problems = run_row(display, scratch, n, row, build, source, reference, sample_door_sys, ctrl_break)
            print(f"{'ok  ' if not problems else 'FAIL'} live console: {row[0]}")
            for p in problems:
                print("     " + p)
            if problems:
                failures.append(row[0])
    print(f"{len(ROWS) - len(failures)} of {len(ROWS)} live console rows passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
