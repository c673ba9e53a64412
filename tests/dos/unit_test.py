#!/usr/bin/env python3
"""Runs the DOS build's unit tests (UNITTEST.EXE, the logic on fakes) and
the DOS layer's (DOSLAYER.EXE, on DOSBox's own interrupts, timer and
files) in DOSBox, and passes when both pass.

    unit_test.py DOS_BUILD_DIR SOURCE_DIR
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox  # noqa: E402

PROGRAMS = [("tests/unittest.exe", "UNITTEST"), ("tests/doslayer.exe", "DOSLAYER")]


def main():
    build, source = sys.argv[1:3]
    failed = 0
    with tempfile.TemporaryDirectory() as drive:
        commands = []
        for path, name in PROGRAMS:
            shutil.copy(os.path.join(build, path), os.path.join(drive, name + ".EXE"))
            commands += [f"{name}.EXE > {name}.OUT"] + dosbox.status_lines(f"{name}.ST")
        log = dosbox.run(drive, commands, timeout=600,
                         cwsdpmi=os.path.join(source, "third_party", "dos", "cwsdpmi", "CWSDPMI.EXE"))
        for _, name in PROGRAMS:
            status = dosbox.read_status(os.path.join(drive, name + ".ST"))
            try:
                with open(os.path.join(drive, name + ".OUT"), "rb") as f:
                    out = f.read().decode(errors="replace").replace("\r\n", "\n")
            except FileNotFoundError:
                out = ""
            passed = status == 0 and "[  PASSED  ]" in out and "[  FAILED  ]" not in out
            lines = out.splitlines()
            summary = [line for line in lines if line.startswith(("[==========]", "[  PASSED  ]", "[  SKIPPED ]", "[  FAILED  ]"))]
            print(f"{name}.EXE in DOSBox: exit status {status}")
            print("\n".join(summary if passed else lines[-80:]))
            if not passed:
                failed += 1
                print(log[-1500:])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
