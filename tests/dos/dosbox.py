"""Runs DOS programs in DOSBox with no display and reads back what they did.

A run is one DOSBox start: a directory mounted as drive C, a batch file
of commands there, each command's exit status written by the batch file
itself (DOSBox has no way to return it), and DOSBox ended by the batch
file's last line. DOSBox gives a DOS program no DPMI of its own:
CWSDPMI.EXE goes beside the programs.
"""
import os
import shutil
import subprocess

CONFIG = """\
[sdl]
output=surface
[dosbox]
memsize=32
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[midi]
mpu401=none
mididevice=none
[dos]
xms=true
ems=true
umb=true
"""


def status_lines(name):
    """Batch lines that write the last command's exit status (0-255) to
    the file NAME: IF ERRORLEVEL n holds for every n up to the status, so
    the last one set is the status. (A redirection on an IF line opens its
    file whether or not the IF holds: it comes once, after.)"""
    return [f"IF ERRORLEVEL {n} SET ST={n}" for n in range(256)] + [f"ECHO %ST% >{name}", "SET ST="]


def run(directory, commands, timeout=120, cwsdpmi=None):
    """Runs the batch lines COMMANDS in DIRECTORY as drive C (CWSDPMI.EXE,
    if given, copied to C:\\ first). Returns DOSBox's own output; raises
    when DOSBox does not come back in TIMEOUT seconds."""
    if cwsdpmi:
        shutil.copy(cwsdpmi, os.path.join(directory, "CWSDPMI.EXE"))
    with open(os.path.join(directory, "RUN.BAT"), "wb") as batch:
        batch.write(("\r\n".join(["@ECHO OFF"] + commands) + "\r\n").encode("ascii"))
    config = os.path.join(directory, "DOSBOX.CNF")
    with open(config, "w") as f:
        f.write(CONFIG)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=directory)
    done = subprocess.run(
        ["dosbox", "-conf", config, "-noconsole", "-c", f"mount c {directory}", "-c", "c:", "-c", "CALL RUN.BAT",
         "-c", "exit"],
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=timeout)
    return done.stdout.decode(errors="replace")


def read_status(path):
    """The status a batch file wrote with status_lines; None when the
    command never ended (no file)."""
    try:
        with open(path, "rb") as f:
            return int(f.read().strip() or b"-1")
    except FileNotFoundError:
        return None
