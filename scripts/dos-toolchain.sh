#!/usr/bin/env bash
# Builds the DOS cross compiler once per machine and keeps it: GCC 12.2 for
# i386-pc-msdosdjgpp (C and C++) from Debian's GCC source, with DJGPP's C
# library and host tools from third_party/dos and Debian's DJGPP binutils.
# A second run finds the finished toolchain and only prints where it is.
#
#   scripts/dos-toolchain.sh           build (or find) it, print its prefix
#   scripts/dos-toolchain.sh --prefix  print where it goes, build nothing
#
# It lives in $MOXPEEK_DJGPP, or ~/.cache/moxpeek/djgpp-12.2.0; the recipe's
# version is kept beside it, so a changed recipe builds it again. Built
# from: /usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz (gcc-12-source), the DJGPP
# tree and GCC patches in third_party/dos. About 6 minutes on 15 cores.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

# Bump when anything below changes what gets built.
recipe="gcc-12.2.0 djgpp-cvs-2f786b6e recipe-1"
prefix=${MOXPEEK_DJGPP:-${XDG_CACHE_HOME:-$HOME/.cache}/moxpeek/djgpp-12.2.0}
target=i386-pc-msdosdjgpp

if [ "${1:-}" = --prefix ]; then
  echo "$prefix"
  exit 0
fi
built() {
  [ -f "$prefix/moxpeek-recipe" ] && [ "$(cat "$prefix/moxpeek-recipe")" = "$recipe" ] &&
    [ -x "$prefix/bin/$target-g++" ]
}
if built; then
  echo "$prefix"
  exit 0
fi

# One build at a time: a second run (another checkout's tests, say) waits
# here for the first, then finds its toolchain. The build happens in a
# directory of its own and is moved into place whole, so nothing ever sees
# half a toolchain at $prefix (GCC finds its parts relative to its driver).
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
if ! flock -n 9; then
  echo "dos-toolchain: waiting for another build of $prefix" >&2
  flock 9
fi
if built; then
  echo "$prefix"
  exit 0
fi
final=$prefix
prefix=$final.new

. scripts/packages.sh
need_packages binutils-djgpp gcc-12-source libgmp-dev libmpfr-dev libmpc-dev flex bison texinfo make g++ \
  xz-utils patch >&2

jobs=$(nproc)
work=$prefix.build
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/bin" "$prefix/$target/bin" "$prefix/$target/lib"
log() { echo "dos-toolchain: $*" >&2; }

# ------------------------------------------------------------ the sources
log "unpacking GCC and DJGPP in $work"
tar -C "$work" -xf /usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz
tar -C "$work" -xf "$repo/third_party/dos/djgpp-cvs-2f786b6e.tar.xz"
gcc_src=$work/gcc-12.2.0
dj=$work/djgpp-cvs

# The DJGPP patches, less their Ada part (not built) and the shared_ptr.cc
# hunk written for GCC 13, done by hand below.
awk '/^diff --git / { skip = ($3 ~ /^a\/gcc\/ada\// || $3 ~ /shared_ptr\.cc$/) } !skip' \
  "$repo/third_party/dos/gcc-patches/0000-djcross.patch" | patch -d "$gcc_src" -p1 -s
patch -d "$gcc_src" -p1 -s <"$repo/third_party/dos/gcc-patches/0001-lto.patch"
# DJGPP's mutex cannot take a cache line's alignment.
sed -i 's/struct alignas(64) M : __gnu_cxx::__mutex { };/struct M : __gnu_cxx::__mutex { };/' \
  "$gcc_src/libstdc++-v3/src/c++11/shared_ptr.cc"
grep -q 'struct M : __gnu_cxx::__mutex { };' "$gcc_src/libstdc++-v3/src/c++11/shared_ptr.cc"
# Debian's tarball carries an empty tm.texi.in: the check that the hooks'
# documentation matches it can only fail, and documents nothing we build.
awk '/^s-tm-texi: build\/genhooks/ { print "s-tm-texi:"; print "\t$(STAMP) $@"; skip = 1; next }
     skip && /^[^\t]/ { skip = 0 } !skip' "$gcc_src/gcc/Makefile.in" >"$work/Makefile.in"
mv "$work/Makefile.in" "$gcc_src/gcc/Makefile.in"

# ----------------------------------------- DJGPP's host tools and headers
log "building stubify and stubedit"
(
  cd "$dj/src"
  make -s misc.exe makemake.exe
  for d in ../hostbin ../bin ../include ../info ../lib; do ./misc.exe mkdir "$d"; done
  make -s -C djasm native
  make -s -C stub native
) >&2
cp "$dj/hostbin/stubify.exe" "$prefix/bin/$target-stubify"
cp "$dj/hostbin/stubedit.exe" "$prefix/bin/$target-stubedit"
# GCC's driver runs stubify after the link, by its bare name.
cp "$dj/hostbin/stubify.exe" "$prefix/$target/bin/stubify"
cp "$dj/hostbin/stubedit.exe" "$prefix/$target/bin/stubedit"
for tool in as ld ar ranlib nm objcopy objdump strip; do
  ln -sf "/usr/bin/$target-$tool" "$prefix/$target/bin/$tool"
  ln -sf "/usr/bin/$target-$tool" "$prefix/bin/$target-$tool"
done
cp -r "$dj/include" "$prefix/$target/sys-include"

# ------------------------------------------------------------- the compiler
log "building GCC's compiler ($jobs jobs)"
mkdir -p "$work/gcc-build"
(
  cd "$work/gcc-build"
  "$gcc_src/configure" --prefix="$prefix" --target=$target --enable-languages=c,c++ --disable-nls \
    --disable-lto --disable-libquadmath --disable-libssp --disable-libstdcxx-pch --disable-multilib \
    --with-as="/usr/bin/$target-as" --with-ld="/usr/bin/$target-ld" >configure.log 2>&1
  make -j "$jobs" all-gcc >all-gcc.log 2>&1 || { tail -n 40 all-gcc.log; exit 1; }
  make install-gcc >install-gcc.log 2>&1
) >&2
export PATH=$prefix/bin:$PATH

# ------------------------------------------------ the C library and libm
log "building DJGPP's C library"
(
  cd "$dj/src"
  make -s config CROSS_PREFIX=$target-
  # Newer compilers warn where the library's code is old but sound.
  sed -i '/^-Werror$/d' gcc.opt gpp.opt gcc-l.opt
  make -s -C mkdoc CROSS_PREFIX=$target-
  make -s -j "$jobs" -C libc CROSS_PREFIX=$target- >libc.log 2>&1 || { tail -n 40 libc.log; exit 1; }
  make -s -j "$jobs" -C libm CROSS_PREFIX=$target- >libm.log 2>&1 || { tail -n 40 libm.log; exit 1; }
) >&2
cp "$dj/lib/"* "$prefix/$target/lib/"

# ------------------------------------------------ libgcc and libstdc++
log "building libgcc and libstdc++"
(
  cd "$work/gcc-build"
  make -j "$jobs" >all.log 2>&1 || { tail -n 40 all.log; exit 1; }
  make install-strip >install.log 2>&1 || make install >install.log 2>&1
) >&2

echo "$recipe" >"$prefix/moxpeek-recipe"
rm -rf "$work" "$final"
mv "$prefix" "$final"
log "done"
echo "$final"
