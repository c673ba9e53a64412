# Sourced by the scripts that need Debian packages:
#   need_packages PACKAGE...
# installs those that are missing when run as root, and otherwise says
# which are missing and how to get them. Another apt-get or dpkg holding
# the package locks is waited for, up to five minutes.
need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "$(basename "$0"): missing Debian packages: ${missing[*]}" >&2
    echo "  run this as root (a fresh Debian root has no sudo: su -c '$0'), or install them" >&2
    return 1
  fi
  local apt=(apt-get -q -o DPkg::Lock::Timeout=300)
  local tries=0
  # apt-get update takes the lists lock at once or fails: try again a while.
  until "${apt[@]}" update >/dev/null 2>&1; do
    tries=$((tries + 1))
    if ((tries >= 30)); then
      "${apt[@]}" update >&2 || return 1
      break
    fi
    sleep 10
  done
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null
}

# The Debian package of the sanitizer and fuzzer runtime that goes with the
# installed clang (libclang-rt-14-dev on Debian 12).
clang_runtime_package() {
  local version
  version=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  echo "libclang-rt-${version:-14}-dev"
}

# The wine loader for a Windows build (win64 or win32). Once the 32-bit wine
# is installed (for win32), plain "wine" is its loader, which cannot start a
# 64-bit program in a prefix that the 64-bit wine made ("could not load
# kernel32.dll"): a 64-bit program gets the 64-bit loader by name.
wine_loader() {
  if [ "$1" = win64 ] && [ -x /usr/lib/wine/wine64 ]; then
    echo /usr/lib/wine/wine64
  else
    echo wine
  fi
}

# Wine for the tests of a Windows build (win64 or win32): WINELOADER the
# loader, MOXPEEK_WINE the command that starts a program under it with a
# fixed address-space layout (scripts/wine.sh says why).
use_wine() {
  WINELOADER=$(wine_loader "$1")
  MOXPEEK_WINE=$PWD/scripts/wine.sh
  export WINELOADER MOXPEEK_WINE
}
