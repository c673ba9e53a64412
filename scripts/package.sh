#!/usr/bin/env bash
# Builds the Debian package in build-package/, then checks it: lintian must
# report no errors, and the unpacked package must run a whole door session
# and draw a preview.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/packages.sh
need_packages cmake make g++ libgtest-dev dpkg-dev lintian ansilove file man-db
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DMOXPEEK_TESTS=ON >/dev/null
cmake --build build-package -j "$(nproc)" >/dev/null
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/moxpeek_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

echo "== lintian"
lintian --fail-on error --info "$deb"

echo "== the unpacked package"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
MOXPEEK_TEST_BINARY="$unpacked/usr/bin/moxpeek" build-package/tests/e2e_tests \
  --gtest_filter='Lines/PageTest.WholeRunForAFullRecord/terminal:Question.AnswerKeys' --gtest_brief=1
"$unpacked/usr/bin/moxpeek-preview" -o "$unpacked/preview.png"
file "$unpacked/preview.png"
for page in moxpeek moxpeek-preview; do
  warnings=$(man --warnings -l "$unpacked/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "man -l $page.1.gz warns: $warnings" >&2
    exit 1
  fi
done
echo "manual pages render without warnings"
