#!/usr/bin/env bash
# Builds the Debian package, then checks it: lintian must report no
# errors, and the unpacked package must run a whole door session (under
# qemu-user for another machine's package) and draw a preview.
#   scripts/package.sh          amd64 (this machine), in build-package/
#   scripts/package.sh arm64    or armhf, cross-built, in build-package-ARCH/
#   scripts/package.sh win64    or win32: a zip for Windows, in build-package-ARCH/
#   scripts/package.sh dos      a zip for DOS, in build-package-dos/, run in DOSBox
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-$(dpkg --print-architecture)}
. scripts/packages.sh

# The description a BBS file area imports from a door's archive: at most ten
# lines of at most 45 columns, plain ASCII, CR LF.
# Each zip's own last line says which build it holds.
file_id_diz() {  # destination, the zip's own line
  { cat packaging/FILE_ID.DIZ; echo "$2"; } >"$1"
  if [ "$(wc -l <"$1")" -gt 10 ] || LC_ALL=C grep -qvE '^[ -~]{0,45}$' "$1"; then
    echo "package.sh: FILE_ID.DIZ is not ten lines of 45 ASCII columns at most" >&2
    exit 1
  fi
  unix2dos -q "$1"
}

# The sample callers as a DOS or Windows host writes their files: DOOR.SYS
# with the host's own paths.
platform_samples() {  # destination
  cp data/sample/* "$1/"
  sed -i 's|^/bbs/main/\r$|C:\\BBS\\MAIN\\\r|; s|^/bbs/gen/\r$|C:\\BBS\\GEN\\\r|' "$1/DOOR.SYS"
  if grep -q '/bbs/' "$1/DOOR.SYS"; then
    echo "package.sh: the sample DOOR.SYS keeps a Unix path" >&2
    exit 1
  fi
  # BBSDEV.DRP is UTF-8 by its format; the sample's one name past ASCII
  # would show garbled when a DOS or Windows sysop TYPEs it: ASCII there,
  # which is both.
  sed -i 's/ENiGMA\xc2\xbd/ENiGMA/' "$1/BBSDEV.DRP"
  if LC_ALL=C grep -qP '[^\x00-\x7F]' "$1/BBSDEV.DRP"; then
    echo "package.sh: the sample BBSDEV.DRP has a byte past ASCII" >&2
    exit 1
  fi
}

# The door's own drop file for the sample caller, its data directory
# (USER.LST) given as the system writes a path relative to the door's.
sample_own_drop_file() {  # destination, data directory
  printf '%s\r\n' 1 38400 8 1 N Y Y Y Y "ADA LOVELACE" "LONDON, UK" 555-0100 555-0101 1 212 12/22/26 \
    "$2" "$2" 60 GR 24 "Moxie BBS" >"$1"
}

if [ "$arch" = dos ]; then
  # A zip for DOS sysops: the door and the DPMI host it needs with its
  # licence and the sources' places, the default screen, the sample
  # callers and the manual, every name 8.3 and every text CR LF. The
  # unpacked zip then runs the sample in DOSBox.
  need_packages zip unzip dos2unix dosbox python3
  scripts/cross-test.sh dos
  out=build-package-dos
  rm -rf "$out" && mkdir -p "$out/moxpeek/SAMPLE"
  cp build-dos/moxpeek.exe "$out/moxpeek/MOXPEEK.EXE"
  "$(scripts/dos-toolchain.sh)/bin/i386-pc-msdosdjgpp-strip" "$out/moxpeek/MOXPEEK.EXE"
  cp third_party/dos/cwsdpmi/CWSDPMI.EXE "$out/moxpeek/CWSDPMI.EXE"
  cp third_party/dos/cwsdpmi/COPYING.cws "$out/moxpeek/COPYING.CWS"
  cp third_party/dos/cwsdpmi/COPYING "$out/moxpeek/COPYING"
  tar -xOf third_party/dos/djgpp-cvs-2f786b6e.tar.xz djgpp-cvs/copying.dj >"$out/moxpeek/COPYING.DJ"
  cp packaging/dos-sources.txt "$out/moxpeek/SOURCES.TXT"
  cp docs/moxpeek-dos.txt "$out/moxpeek/MOXPEEK.TXT"
  cp data/MOXPEEK.ANS "$out/moxpeek/"
  platform_samples "$out/moxpeek/SAMPLE"
  sample_own_drop_file "$out/moxpeek/SAMPLE/MOXPEEK.DRP" 'SAMPLE\'
  file_id_diz "$out/moxpeek/FILE_ID.DIZ" "For DOS on a 386 or better (CWSDPMI)."
  for text in MOXPEEK.TXT SOURCES.TXT COPYING COPYING.CWS COPYING.DJ; do
    unix2dos -q "$out/moxpeek/$text"
  done
  for name in $(cd "$out/moxpeek" && find . -mindepth 1 -printf '%P\n'); do
    base=${name##*/}
    if ! [[ $base =~ ^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$ ]]; then
      echo "package.sh: $name is no DOS 8.3 name" >&2
      exit 1
    fi
  done
  (cd "$out/moxpeek" && zip -q -r -X "../MOXPK11.ZIP" .)
  unzip -l "$out/MOXPK11.ZIP"
  # The unpacked zip as a sysop tries it: the sample caller, Y and a key
  # (already waiting when the page is up, so no pass of the animation).
  rm -rf "$out/try" && mkdir -p "$out/try/MOXPEEK"
  (cd "$out/try/MOXPEEK" && unzip -q "../../MOXPK11.ZIP")
  printf 'Yx' >"$out/try/MOXPEEK/KEYS.TXT"
  python3 - "$out/try" <<'PY'
import os, sys
sys.path.insert(0, "tests/dos")
import dosbox
drive = os.path.abspath(sys.argv[1])
dosbox.run(drive, ["CD \\MOXPEEK", "MOXPEEK SAMPLE\\MOXPEEK.DRP < KEYS.TXT > PAGE.TXT"]
           + dosbox.status_lines("STATUS.TXT"), timeout=120)
status = dosbox.read_status(os.path.join(drive, "MOXPEEK", "STATUS.TXT"))
page = open(os.path.join(drive, "MOXPEEK", "PAGE.TXT"), "rb").read()
print(f"the unpacked zip in DOSBox: exit status {status}, {len(page)} bytes")
for part in (b"ADA LOVELACE #1", b"Moxie BBS", b"\x1b[22;35H\x1b[0;0;40m\x1b[2J\x1b[H"):
    if part not in page:
        sys.exit(f"the sample page lacks {part!r}: {page[:400]!r}")
sys.exit(0 if status == 0 else 1)
PY
  exit
fi

if [[ $arch == win64 || $arch == win32 ]]; then
  # A zip for Windows sysops: the door, the default screen, the sample
  # callers, the manual as text and the entries of Windows hosts, every
  # text with CR LF line ends.
  need_packages zip man-db groff-base dos2unix
  # The tests' own output, shown and kept: which test failed, and how.
  if ! scripts/cross-test.sh "$arch" 2>&1 | tee "build-package-$arch.tests.log"; then
    echo "package.sh: the $arch tests failed (build-package-$arch.tests.log)" >&2
    exit 1
  fi
  out=build-package-$arch
  rm -rf "$out" && mkdir -p "$out/moxpeek"
  strip=$([ "$arch" = win64 ] && echo x86_64 || echo i686)-w64-mingw32-strip
  cp "build-$arch/moxpeek.exe" data/MOXPEEK.ANS "$out/moxpeek/"
  "$strip" "$out/moxpeek/moxpeek.exe"
  mkdir -p "$out/moxpeek/sample" "$out/moxpeek/examples"
  platform_samples "$out/moxpeek/sample"
  sample_own_drop_file "$out/moxpeek/sample/MOXPEEK.DRP" 'sample\'
  # The zip holds what goes in the door's folder, the archive's
  # description among it: unpacked into that folder (C:\sbbs\xtrn\moxpeek)
  # it leaves nothing loose beside the host's other doors. Synchronet's
  # install-xtrn reads the entry from the folder under this name, Mystic's
  # menu runs the batch.
  file_id_diz "$out/moxpeek/FILE_ID.DIZ" "$([ "$arch" = win64 ] && echo "For 64-bit Windows (x64)." ||
    echo "For 32-bit Windows (x86), or 64-bit.")"
  cp examples/windows/synchronet-install-xtrn.ini "$out/moxpeek/install-xtrn.ini"
  cp examples/windows/mystic.bat "$out/moxpeek/mystic.bat"
  cp examples/windows/register-event-log.cmd "$out/moxpeek/register-event-log.cmd"
  cp examples/windows/mystic-menu-command.txt "$out/moxpeek/examples/"
  cp docs/moxpeek-windows.txt "$out/moxpeek/MOXPEEK.TXT"
  for text in "$out/moxpeek/MOXPEEK.TXT" "$out/moxpeek/install-xtrn.ini" "$out/moxpeek/"*.bat \
    "$out/moxpeek/"*.cmd "$out/moxpeek/examples/"*; do
    unix2dos -q "$text"
  done
  if LC_ALL=C grep -qP '[^\x00-\x7F]|/(usr|etc|var|bbs)/|journalctl' "$out/moxpeek/MOXPEEK.TXT"; then
    echo "package.sh: the Windows manual has a byte past ASCII or a Linux path" >&2
    exit 1
  fi
  rm -f "$out/moxpeek-1.1-$arch.zip"
  (cd "$out/moxpeek" && zip -q -r -X "../moxpeek-1.1-$arch.zip" .)
  unzip -l "$out/moxpeek-1.1-$arch.zip"
  # The zip unpacked into the door's folder, and its event-log step as a
  # sysop takes it: the source is registered with the door in that folder.
  rm -rf "$out/try" && mkdir -p "$out/try/moxpeek"
  (cd "$out/try/moxpeek" && unzip -q "../../moxpeek-1.1-$arch.zip")
  if [ ! -f "$out/try/moxpeek/moxpeek.exe" ] || [ ! -f "$out/try/moxpeek/FILE_ID.DIZ" ]; then
    echo "package.sh: the zip does not unpack into the door's folder" >&2
    exit 1
  fi
  export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$PWD/build-$arch/wine}
  use_wine "$arch"
  wine=$MOXPEEK_WINE
  (cd "$out/try/moxpeek" && "$wine" cmd /c register-event-log.cmd)
  registered=$("$wine" reg query 'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\moxpeek' \
    /v EventMessageFile | tr -d '\r' | sed -n 's/.*REG_EXPAND_SZ *//p')
  if [ "$("$wine" winepath -u "$registered")" != "$PWD/$out/try/moxpeek/moxpeek.exe" ]; then
    echo "package.sh: register-event-log.cmd registered '$registered'" >&2
    exit 1
  fi
  "$wine" reg delete 'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\moxpeek' /f >/dev/null
  echo "register-event-log.cmd: the source is $registered"
  exit
fi
need_packages cmake make g++ libgtest-dev dpkg-dev lintian ansilove file man-db

# The package's maintainer: whoever packages it, named as Debian's own
# tools take it (DEBFULLNAME and DEBEMAIL); without them, the project's
# contact (CMakeLists.txt).
options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DMOXPEEK_TESTS=ON -DMOXPEEK_SANITIZE=OFF
         -DMOXPEEK_FUZZ=OFF -DMOXPEEK_BENCH=OFF)
if [ -n "${DEBEMAIL:-}" ]; then
  options+=("-DMOXPEEK_MAINTAINER=${DEBFULLNAME:-moxPeek packager} <$DEBEMAIL>")
else
  options+=(-UMOXPEEK_MAINTAINER)  # not a packager's name left over from an earlier build
fi
wrapper=
if [ "$arch" = "$(dpkg --print-architecture)" ]; then
  dir=build-package
  objdump=objdump
else
  case $arch in
    arm64) triple=aarch64-linux-gnu qemu=qemu-aarch64 ;;
    armhf) triple=arm-linux-gnueabihf qemu=qemu-arm ;;
    s390x) triple=s390x-linux-gnu qemu=qemu-s390x ;;
    *) echo "package.sh: cannot build for $arch" >&2; exit 64 ;;
  esac
  need_packages "g++-$triple" qemu-user
  dir=build-package-$arch
  objdump=$triple-objdump
  wrapper="$qemu -L /usr/$triple"
  options+=(-DCMAKE_TOOLCHAIN_FILE=cmake/cross.cmake -DMOXPEEK_CROSS="$arch" -DMOXPEEK_GTEST_SOURCE=/usr/src/googletest)
fi
cmake -S . -B "$dir" "${options[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" >/dev/null
if [ -n "$wrapper" ]; then
  # The C library versions the binaries need: the newest symbol version
  # they take from it.
  glibc=$("$objdump" -T "$dir/moxpeek" "$dir/cp437-view" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' |
          sort -V | tail -n 1)
  cmake -S . -B "$dir" "${options[@]}" -DMOXPEEK_DEBIAN_DEPENDS="libc6 (>= $glibc)" >/dev/null
fi
rm -f "$dir"/moxpeek_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/moxpeek_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb"

echo "== lintian"
lintian --fail-on error --info "$deb"

echo "== the unpacked package"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
MOXPEEK_TEST_WRAPPER="$wrapper" MOXPEEK_TEST_BINARY="$unpacked/usr/bin/moxpeek" \
  ${wrapper:+$wrapper} "$dir/tests/e2e_tests" \
  --gtest_filter='Lines/PageTest.WholeRunForAFullRecord/terminal:Question.AnswerKeys:OtherHosts/WholeRun.*/door_sys' \
  --gtest_brief=1
if [ -z "$wrapper" ]; then
  "$unpacked/usr/bin/moxpeek-preview" -o "$unpacked/preview.png"
  file "$unpacked/preview.png"
fi
for page in moxpeek moxpeek-preview cp437-view; do
  warnings=$(man --warnings -l "$unpacked/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "man -l $page.1.gz warns: $warnings" >&2
    exit 1
  fi
done
echo "manual pages render without warnings"
