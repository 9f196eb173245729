# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# firmware.sh buildroot|buildroot_unhardened|yocto [LAYOUT]: the project built and
# installed as that firmware build system builds a CMake package: its toolchain file's
# shape around Debian's cross compiler and that compiler's own C library, its configure
# flags and generator, the options our recipe adds (read from the recipe in
# integration/), its install command into a DESTDIR. Both build the tree's source
# release, fetched and unpacked as the recipe says; Buildroot's flows harden, or not, in
# a compiler wrapper of its shape. Then the installed tree against the release's list,
# the ELF files, what the build folder holds, the logs, and a program built against the
# installed library with pkg-config. Yocto's LAYOUT: scarthgap (the default: /sbin,
# poky's flags) or wrynose (its default with systemd: usrmerge, ${base_sbindir}
# /usr/sbin, 64-bit time).
. "$HH_SOURCE/tests/lib/testlib.sh"
flow=$1 layout=${2:-scarthgap}
cc=arm-linux-gnueabi-gcc cxx=arm-linux-gnueabi-g++
dest=$TESTDIR/target b=$TESTDIR/build
src=$HH_SOURCE agentdir=/sbin extra=""
mkdir -p "$b"
# This commit's releases, made from our own device build: the source release the
# recipes build from, the binary one whose files the install must match.
bash "$HH_SOURCE/cmake/release.sh" "$HH_BUILD/release.manifest" "$TESTDIR/release" > /dev/null 2>&1

# The integrator's own flags, as their toolchain file hands them to CMake: each picks
# its own fortify level, which must be the one that stays.
case $flow in
  buildroot|buildroot_unhardened)
    # Buildroot's defaults: _FORTIFY_SOURCE=1 in its flags; a strong stack protector, PIE
    # and full RELRO added by its compiler wrapper, where CMake cannot see them. Each may
    # be set to none (BR2_SSP_NONE, BR2_PIC_PIE off, BR2_RELRO_NONE,
    # BR2_FORTIFY_SOURCE_NONE): then no such flag may reach the compiler, ours neither.
    flags="-D_LARGEFILE_SOURCE -D_LARGEFILE64_SOURCE -D_FILE_OFFSET_BITS=64 -march=armv5te -mtune=arm926ej-s -Os"
    fortify="" wrapped="" protectors=0
    if [ "$flow" = buildroot ]; then
      fortify=1 flags+=" -D_FORTIFY_SOURCE=1" wrapped="-fstack-protector-strong" protectors=1
    fi
    mkdir "$TESTDIR/bin"
    for tool in gcc g++; do
      cat > "$TESTDIR/bin/arm-linux-gnueabi-$tool" <<EOF
#!/bin/sh
# Buildroot's toolchain wrapper, as far as hardening goes: each command as run is logged.
link=yes shared=no pic=no
for a; do
  case \$a in
    -c|-S|-E) link=no ;;
    -shared) shared=yes ;;
    -fpic|-fPIC|-fpie|-fPIE) pic=yes ;;
  esac
done
if [ -n "$wrapped" ]; then
  set -- "\$@" $wrapped
  [ \$pic = yes ] || set -- "\$@" -fPIE
  [ \$shared = yes ] || set -- "\$@" -pie
  [ \$link = no ] || set -- "\$@" -Wl,-z,now -Wl,-z,relro
fi
echo "\$*" >> "$TESTDIR/wrapper.log"
exec /usr/bin/arm-linux-gnueabi-$tool "\$@"
EOF
      chmod +x "$TESTDIR/bin/arm-linux-gnueabi-$tool"
    done
    cc=$TESTDIR/bin/arm-linux-gnueabi-gcc cxx=$TESTDIR/bin/arm-linux-gnueabi-g++
    ldflags=""
    processor=armv5l
    mk=$HH_SOURCE/integration/buildroot/package/handheld-userland/handheld-userland.mk
    opts=$(sed -n 's/^HANDHELD_USERLAND_CONF_OPTS *+*= *//p' "$mk")
    configure=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_RUNSTATEDIR=/run -DCMAKE_COLOR_MAKEFILE=OFF
               -DBUILD_DOC=OFF -DBUILD_DOCS=OFF -DBUILD_EXAMPLE=OFF -DBUILD_EXAMPLES=OFF
               -DBUILD_TEST=OFF -DBUILD_TESTS=OFF -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=ON)
    generator="Unix Makefiles"
    # As Buildroot 2026.08 builds and installs a CMake package.
    build() { cmake --build "$b" -j2; }
    install() { DESTDIR="$dest" cmake --install "$b"; }
    # The source as the package names it: the release from where the integrator keeps it
    # (here, this commit's), checked against every hash file Buildroot reads (the
    # package's, the integrator's in BR2_GLOBAL_PATCH_DIR, which holds the hash of a
    # release that the package's cannot), unpacked one folder down.
    pkg=${mk%/*}
    version=$(sed -n 's/^HANDHELD_USERLAND_VERSION = //p' "$mk")
    release=handheld-userland-$version.tar.gz
    check "the package's version is the project's" [ -f "$TESTDIR/release/$release" ]
    check "the package's source is where the integrator says" \
      grep -qx 'HANDHELD_USERLAND_SITE = $(call qstrip,$(BR2_PACKAGE_HANDHELD_USERLAND_SITE))' "$mk"
    check "the package takes no other source" [ -z "$(grep -E '^HANDHELD_USERLAND_(SOURCE|SITE_METHOD) ' "$mk")" ]
    check "the integrator sets that location" grep -q '^config BR2_PACKAGE_HANDHELD_USERLAND_SITE$' "$pkg/Config.in"
    site=file://$TESTDIR/release
    mkdir -p "$TESTDIR/dl" "$TESTDIR/patches/handheld-userland" "$TESTDIR/src"
    cp "${site#file://}/$release" "$TESTDIR/dl/"
    (cd "$TESTDIR/dl" && sha256sum "$release") | sed 's/^/sha256  /' \
      > "$TESTDIR/patches/handheld-userland/handheld-userland.hash"
    hashes=("$pkg/handheld-userland.hash" "$TESTDIR/patches/handheld-userland/handheld-userland.hash")
    # hashed FILE NAME: as Buildroot's check-hash: at least one hash for NAME, and all match.
    hashed() {
      local sum
      sum=$(sha256sum < "$1" | cut -c1-64)
      awk -v name="$2" -v sum="$sum" '$1 == "sha256" && $3 == name { n++; if ($2 != sum) bad++ }
        END { exit !(n > 0 && !bad) }' "${hashes[@]}"
    }
    check "the release matches its hashes" hashed "$TESTDIR/dl/$release" "$release"
    unhashed() { local hashes=("$pkg/handheld-userland.hash"); ! hashed "$@"; }
    check "without the integrator's hash file, no hash for it (Buildroot refuses it)" \
      unhashed "$TESTDIR/dl/$release" "$release"
    check "the package's hash file holds no hash of this release" \
      [ -z "$(awk -v name="$release" '$3 == name' "$pkg/handheld-userland.hash")" ]
    tar -C "$TESTDIR/src" --strip-components=1 -xzf "$TESTDIR/dl/$release"
    src=$TESTDIR/src
    check "legal-info: LICENSE matches its hash" hashed "$src/LICENSE" LICENSE
    # What the package takes from the source for init and the kernel: the start-up files
    # it installs are in the release, and its kernel fixups set what the fragment sets.
    for f in $(grep -o '$(@D)/[^ ]*' "$mk" | sed 's|^$(@D)/||'); do
      check "the release holds $f, which the package installs" [ -f "$src/$f" ]
    done
    fixups=$(sed -n -e 's/^\t$(call KCONFIG_ENABLE_OPT,\(CONFIG_[A-Z_]*\))$/\1=y/p' \
                    -e 's/^\t$(call KCONFIG_SET_OPT,\(CONFIG_[A-Z_]*\),\(.*\))$/\1=\2/p' "$mk")
    testing "the package's kernel fixups are the fragment's" 'echo "$fixups"' \
      "$(grep '^CONFIG_' "$src/integration/kernel/uevent-helper.config")\n" ;;
  yocto)
    fortify=2
    bb=$(ls "$HH_SOURCE"/integration/yocto/meta-handheld/recipes-core/handheld-userland/*.bb)
    bp=$(basename "$bb" .bb | tr _ -)
    work=$TESTDIR/work dbg=/usr/src/debug/${bp%-*}/${bp##*-}
    # OE's defaults per series: where things go, the folder the sources unpack into
    # (S is ${UNPACKDIR}/${BP} or ${WORKDIR}/${BP}), and DEBUG_PREFIX_MAP, which maps S
    # and B to where the -src package puts the sources (less -fcanon-prefix-map, GCC
    # 13's: Debian's cross compiler is GCC 12). wrynose adds 64-bit time to the flags.
    case $layout in
      wrynose)
        base_sbindir=/usr/sbin unitdir=/usr/lib/systemd/system unpackdir=$work/sources b=$work/build
        src=$unpackdir/$bp
        map="-ffile-prefix-map=$src=$dbg -ffile-prefix-map=$b=$dbg"
        flags="-march=armv5te -mtune=arm926ej-s -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64 -fstack-protector-strong -O2 -D_FORTIFY_SOURCE=2 -Wformat -Wformat-security -Werror=format-security -O2 -g $map -pipe"
        ldflags="-Wl,-O1 -Wl,--hash-style=gnu -Wl,--as-needed -Wl,-z,relro,-z,now" ;;
      scarthgap)
        base_sbindir=/sbin unitdir=/lib/systemd/system unpackdir=$work b=$work/build
        src=$unpackdir/$bp
        map="-fmacro-prefix-map=$src=$dbg -fdebug-prefix-map=$src=$dbg -fmacro-prefix-map=$b=$dbg -fdebug-prefix-map=$b=$dbg"
        flags="-march=armv5te -mtune=arm926ej-s -O2 -pipe -g -feliminate-unused-debug-types $map -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Wformat-security -Werror=format-security"
        ldflags="-Wl,-O1 -Wl,--hash-style=gnu -Wl,--as-needed $map -fstack-protector-strong -Wl,-z,relro,-z,now" ;;
      *) echo "firmware.sh yocto: layout scarthgap or wrynose" >&2; exit 2 ;;
    esac
    mkdir -p "$b"
    agentdir=$base_sbindir
    extra="-rwxr-xr-x /etc/init.d/hotplugd
-rw-r--r-- $unitdir/hotplugd.service"
    processor=arm
    opts=$(sed -n 's/^EXTRA_OECMAKE *= *"\(.*\)"/\1/p' "$bb" | sed "s|\${base_sbindir}|$base_sbindir|g")
    check "the recipe leaves the flags to OE ($opts)" grep -q -- '-DHH_OWN_FLAGS=OFF' <<< "$opts"
    configure=(-DCMAKE_INSTALL_PREFIX:PATH=/usr -DCMAKE_INSTALL_BINDIR:PATH=bin
               -DCMAKE_INSTALL_SBINDIR:PATH=sbin -DCMAKE_INSTALL_LIBEXECDIR:PATH=libexec
               -DCMAKE_INSTALL_SYSCONFDIR:PATH=/etc -DCMAKE_INSTALL_LIBDIR:PATH=lib
               -DCMAKE_INSTALL_INCLUDEDIR:PATH=include -DCMAKE_INSTALL_DATAROOTDIR:PATH=share
               -DCMAKE_INSTALL_SO_NO_EXE=0 -DCMAKE_NO_SYSTEM_FROM_IMPORTED=1
               -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON -DFETCHCONTENT_FULLY_DISCONNECTED=ON)
    generator=Ninja
    build() { cmake --build "$b" -j 2; }
    # do_install: OE's, then the recipe's own append, its ${NAME}s expanded first, as
    # BitBake does (quotes or not), with OE's values.
    append=$(sed -n '/^do_install:append() {$/,/^}$/p' "$bb" | sed '1d;$d')
    D=$dest S=$src sysconfdir=/etc systemd_system_unitdir=$unitdir
    for name in D S sysconfdir systemd_system_unitdir base_sbindir; do
      ref="\${$name}" append=${append//"$ref"/"${!name}"}
    done
    testing "the recipe's install step names only OE's folders" "grep -o '\\\${[^}]*}'" "" "$append\n"
    install() { DESTDIR="$dest" cmake --build "$b" --target install && bash -euc "$append"; }
    check "the layer ships the project's kernel fragment for the uevent helper" \
      cmp -s "$HH_SOURCE/integration/kernel/uevent-helper.config" \
        "$HH_SOURCE/integration/yocto/meta-handheld/recipes-kernel/linux/files/uevent-helper.cfg"
    check "the recipe's licence checksum is LICENSE's" \
      grep -q "LIC_FILES_CHKSUM = \"file://LICENSE;md5=$(md5sum < "$HH_SOURCE/LICENSE" | cut -c1-32)\"" "$bb"

    # Fetch and unpack as the recipe says, with what an integrator's local.conf gives:
    # where the releases are (a mirror here holding this tree's), and the sum of this
    # one, which the recipe lets local.conf set (its own pin is a release's).
    mkdir -p "$TESTDIR/mirror" "$TESTDIR/downloads"
    cp "$TESTDIR/release/$bp.tar.gz" "$TESTDIR/mirror/"
    releases=file://$TESTDIR/mirror
    sum=$(sha256sum < "$TESTDIR/mirror/$bp.tar.gz" | cut -c1-64)
    uri=$(sed -n 's/^HANDHELD_USERLAND_TARBALL = "\(.*\)"$/\1/p' "$bb" |
            sed "s|\${HANDHELD_USERLAND_RELEASES}|$releases|g; s|\${BP}|$bp|g")
    testing "the recipe's source: the source release, from the folder local.conf names" "echo '$uri'" "$releases/$bp.tar.gz\n"
    check "the recipe fetches it once that folder is named" \
      grep -qxF "SRC_URI = \"\${@'\${HANDHELD_USERLAND_TARBALL}' if d.getVar('HANDHELD_USERLAND_RELEASES') else ''}\"" "$bb"
    check "the recipe pins a SHA-256 that local.conf may replace" \
      grep -Eqx 'HANDHELD_USERLAND_SHA256 \?\?= "[0-9a-f]{64}"' <(grep '^HANDHELD_USERLAND_SHA256 ' "$bb")
    check "and checks the release against it" grep -qx 'SRC_URI\[sha256sum\] = "${HANDHELD_USERLAND_SHA256}"' "$bb"
    cp "${uri#file://}" "$TESTDIR/downloads/" &&
      check "the fetched file has the sum local.conf gives" \
        [ "$(sha256sum < "$TESTDIR/downloads/$bp.tar.gz" | cut -c1-64)" = "$sum" ]
    mkdir -p "$unpackdir" && tar -C "$unpackdir" -xzf "$TESTDIR/downloads/$bp.tar.gz"
    check "it unpacks into OE's default S, which the recipe keeps" \
      eval '[ -f "$src/CMakeLists.txt" ] && ! grep -q "^S *=" "$bb"' ;;
  *) echo "usage: firmware.sh buildroot|yocto" >&2; exit 2 ;;
esac
check "the recipe turns the tests off and puts the agent in $agentdir ($opts)" \
  grep -q -- "-DHH_AGENT_DIR=$agentdir" <<< "$opts"
case $flow in buildroot*)
  check "the package turns our own flags off ($opts)" grep -q -- '-DHH_OWN_FLAGS=OFF' <<< "$opts" ;;
esac

cat > "$TESTDIR/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR $processor)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_C_FLAGS "\${CMAKE_C_FLAGS} $flags" CACHE STRING "their CFLAGS")
set(CMAKE_CXX_FLAGS "\${CMAKE_CXX_FLAGS} $flags" CACHE STRING "their CXXFLAGS")
set(CMAKE_EXE_LINKER_FLAGS "\${CMAKE_EXE_LINKER_FLAGS} $ldflags" CACHE STRING "their LDFLAGS")
set(CMAKE_SHARED_LINKER_FLAGS "\${CMAKE_SHARED_LINKER_FLAGS} $ldflags" CACHE STRING "their LDFLAGS")
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF

# shellcheck disable=SC2086 # the recipe's options are words
check "configures" cmake -S "$src" -B "$b" -G "$generator" \
  -DCMAKE_TOOLCHAIN_FILE="$TESTDIR/toolchain.cmake" "${configure[@]}" $opts > "$TESTDIR/configure.log" 2>&1 ||
  tail -30 "$TESTDIR/configure.log"
check "builds" build > "$TESTDIR/build.log" 2>&1 || tail -30 "$TESTDIR/build.log"
check "installs" install > "$TESTDIR/install.log" 2>&1 || tail -30 "$TESTDIR/install.log"

# Compiler, linker and CMake say nothing to worry about. The flows pass options that
# no project uses (BUILD_DOC and the like): CMake lists those, and only those may show.
warnings() {
  grep -i -n 'warning' "$TESTDIR/build.log" "$TESTDIR/install.log"
  awk 'function flush() { if (block !~ /Manually-specified variables were not used/) printf "%s", block; block = "" }
       /^[^ ]/ { flush(); inwarn = /^CMake (Warning|Deprecation)/ }
       inwarn { block = block $0 "\n" }
       END { flush() }' "$TESTDIR/configure.log"
}
testing "no warning while configuring, building or installing" warnings ""

# The installed tree: the release's files (made from our own device build's install),
# at the same paths with the same modes, and the library's development files.
# The agent's folder is the recipe's; Yocto's recipe adds hotplugd's start-up files.
want=$( (tar -tvzf "$TESTDIR"/release/handheld-userland-*-*.tar.gz | awk '$1 !~ /^d/ { print $1, "/" $6 }' |
           sed "s| /sbin/| $agentdir/|"
         printf '%s\n' '-rw-r--r-- /usr/include/accelhost.h' 'lrwxrwxrwx /usr/lib/libaccelhost.so' \
                       '-rw-r--r-- /usr/lib/pkgconfig/accelhost.pc'
         [ -z "$extra" ] || echo "$extra") | sort -k2)
testing "installs the release's files, the library's development files and the recipe's own, nothing else" \
  "cd '$dest' && find . ! -type d -printf '%M /%P\n' | sort -k2" "$want\n"
check "the namelink leads to the SONAME file" [ "$(readlink "$dest/usr/lib/libaccelhost.so")" = libaccelhost.so.0 ]
check "the listener's compiled-in agent is the installed one ($agentdir/hotplug)" \
  eval '[ -x "$dest$agentdir/hotplug" ] && strings "$dest$agentdir/hotplugd" | grep -qx "$agentdir/hotplug"' 

has() { grep -Eq -- "$2" <<< "$1"; }
lacks() { ! has "$@"; }
for f in ${agentdir#/}/hotplug ${agentdir#/}/hotplugd usr/bin/blockdiff usr/bin/sdmgr usr/bin/screentext usr/bin/tallyfile \
         usr/lib/libaccelhost.so.0; do
  [ -f "$dest/$f" ] || continue
  check "$f is 32-bit ARM" has "$(readelf -hW "$dest/$f")" 'Machine: +ARM'
  if [ "$flow" = buildroot_unhardened ]; then
    check "$f is not bound at load time: no one asked" lacks "$(readelf -dW "$dest/$f")" 'FLAGS.*BIND_NOW'
    continue
  fi
  check "$f has full RELRO" has "$(readelf -lW "$dest/$f")" GNU_RELRO
  check "$f is bound at load time" has "$(readelf -dW "$dest/$f")" 'FLAGS.*BIND_NOW'
done
check "the library's SONAME" has "$(readelf -dW "$dest/usr/lib/libaccelhost.so.0")" 'SONAME.*\[libaccelhost\.so\.0\]'

# The deliverables keep the integrator's fortify level and get a stack protector.
commands=$(python3 -c 'import json, sys
for e in json.load(open(sys.argv[1])): print(e["command"])' "$b/compile_commands.json")
testing "every source compiled with their _FORTIFY_SOURCE=${fortify:-none}, and only that" \
  "grep -o -- '-D_FORTIFY_SOURCE=[0-9]*' | sort -u" "${fortify:+-D_FORTIFY_SOURCE=$fortify\n}" "$commands\n"
# hardening TEXT: each hardening flag and source path map in it, once.
hardening() {
  grep -Eo -- '-fstack-protector[a-z-]*|-D_FORTIFY_SOURCE=[0-9]|-ffile-prefix-map=[^ ]*|-fdebug-prefix-map=[^ ]*|-f(PIE|pie)|-pie|-z,? ?(relro|now)' <<< "$1" | sort -u
}
case $flow in
  buildroot*)
    # Buildroot's hardening is its wrapper's and its flags' alone: what CMake runs holds
    # none of ours, and what the compiler ran holds Buildroot's choice, once.
    links=$(cat "$b"/*/CMakeFiles/*.dir/link.txt)
    testing "CMake runs no hardening flag and no source map (but their fortify level)" \
      'hardening "$commands
$links"' "${fortify:+-D_FORTIFY_SOURCE=$fortify\n}"
    if [ "$flow" = buildroot ]; then
      ran="-D_FORTIFY_SOURCE=1\n-fPIE\n-fstack-protector-strong\n-pie\n-z,now\n-z,relro\n"
    else ran=""; fi
    testing "the compiler ran with Buildroot's hardening and no other" 'hardening "$(cat "$TESTDIR/wrapper.log")"' "$ran"
    testing "every compile had one stack protector, or none with it off" \
      "awk '/ -c / { print gsub(/-fstack-protector[a-z-]*/, \"&\") }' '$TESTDIR/wrapper.log' | sort -u" \
      "$protectors\n" ;;
  *)
    testing "every source compiled with a stack protector" \
      "grep -vc -- '-fstack-protector-strong'" "0\n" "$commands\n" ;;
esac

# Yocto: OE's maps of the source and build folders are the only ones (none of ours
# after them), so the debug information names the sources where OE's -src package puts
# them, and no path of the build machine is left in what is installed.
if [ "$flow" = yocto ]; then
  testing "every source compiled with OE's source path maps, and only those" \
    "grep -o -- '-f[a-z]*-prefix-map=[^ ]*' | sort -u" "$(tr ' ' '\n' <<< "$map" | sort -u)\n" "$commands\n"
  # The source and folder each unit names: DW_AT_name and DW_AT_comp_dir.
  debug_paths() {
    local f
    for f in "$dest$agentdir"/* "$dest"/usr/bin/* "$dest"/usr/lib/libaccelhost.so.0; do
      readelf --debug-dump=info "$f" | sed -n 's/.*DW_AT_\(name\|comp_dir\) *:.*: \(\/.*\)$/\2/p'
    done | sort -u
  }
  paths=$(debug_paths)
  check "the debug information names the agent's source at $dbg" grep -qx "$dbg/hotplug/hotplug.cpp" <<< "$paths"
  testing "every source folder and absolute source file it names is under $dbg" \
    "grep -Evx '$dbg(/.*)?'" "" "$paths\n"
  testing "no path of the build machine in what is installed" "grep -rlF '$TESTDIR' '$dest'" ""
  # hotplugd's start-up, as the recipe installs it, starts the installed daemon.
  check "the start script runs $agentdir/hotplugd" grep -qx "DAEMON=$agentdir/hotplugd" "$dest/etc/init.d/hotplugd"
  if command -v systemd-analyze > /dev/null; then
    check "systemd accepts the unit in the installed tree" \
      systemd-analyze verify --root="$dest" "$dest$unitdir/hotplugd.service"
  else
    echo "skipped: systemd-analyze verify (no systemd-analyze here)"
  fi
fi

# The build folder holds the deliverables and what they are made from: objects of their
# own folders, the screen text tool's drawing library. CMake's compiler probes aside.
made() {
  local f magic
  cd "$b" && find . -path './CMakeFiles/[0-9]*' -prune -o -type f -print | while read -r f; do
    IFS= read -r -N 8 magic < "$f" || true
    case $magic in
      $'\177ELF'*|$'!<arch>\n') echo "$f" ;;
    esac
  done | sed -E 's|^\./||; s|CMakeFiles/[^/]*\.dir/.*\.o$|& (object)|' | sort
}
stray() {
  made | grep -Ev '^(accelhost|hotplug|hotplugd|imgcheck|screentext|sdmgr)/CMakeFiles/(accelhost|hotplug|hotplug_units|hotplugd|hotplugd_reader|hotplugd_losses|blockdiff|tallyfile|imgcheck_input|screentext|screentext_draw|sdmgr)\.dir/[^ ]*\.o \(object\)$' |
    grep -Evx '(accelhost/libaccelhost\.so\.0|hotplug/hotplug|hotplugd/hotplugd|imgcheck/(blockdiff|tallyfile)|screentext/screentext|screentext/libscreentext_draw\.a|sdmgr/sdmgr)'
}
testing "the build made the deliverables and their parts, nothing else" stray ""
check "the build made all seven, and the drawing library" [ "$(made | grep -vc object)" = 8 ]

# A program built against the installed library, as a driver would be, runs with it.
cat > "$TESTDIR/driver.c" <<'EOF'
#include <accelhost.h>
#include <stdio.h>
int main(void) {
  int32_t w = 0, h = 0;
  OS_GetWindowSize(OS_CreateWindow(), &w, &h);
  printf("%d %d\n", (int)w, (int)h);
  return 0;
}
EOF
pc() { PKG_CONFIG_SYSROOT_DIR=$dest PKG_CONFIG_LIBDIR=$dest/usr/lib/pkgconfig pkg-config "$@"; }
check "pkg-config knows accelhost" pc --exists accelhost
# shellcheck disable=SC2046 # pkg-config's flags are words
check "a C program builds against the header and links with pkg-config's flags" \
  $cc -std=c11 -Wall -Wextra -Werror "$TESTDIR/driver.c" -o "$TESTDIR/driver" $(pc --cflags --libs accelhost)
testing "and runs with the installed library" \
  "qemu-arm -cpu arm926 -L /usr/arm-linux-gnueabi -E LD_LIBRARY_PATH='$dest/usr/lib' '$TESTDIR/driver'" "320 240\n"
finish
