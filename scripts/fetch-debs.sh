#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# fetch-debs.sh DEST SUITE ARCH NAME=VERSION...
# Unpacks exact versions of Debian packages into DEST without installing them. The
# mirror is the one this machine's apt is configured for; a private package list keeps
# the system's own apt state untouched, and apt checks every package against the
# signed index. Downloads are kept in build/debs; DEST is remade when the list changes,
# in a temporary folder beside it that is renamed into place when whole, so that an
# interrupted run leaves the old DEST or none, never a part of the new one.
set -euo pipefail
[ $# -ge 4 ] || { echo "usage: fetch-debs.sh DEST SUITE ARCH NAME=VERSION..." >&2; exit 2; }
dest=$1 suite=$2 arch=$3
shift 3
want="$suite $arch $*"
[ "$(cat "$dest/.debs" 2>/dev/null)" = "$want" ] && exit 0

top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/interrupt-lib.sh"
on_interrupt fetch-debs
cache=$top/build/debs/$suite-$arch
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $0 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || { echo "fetch-debs: no Debian mirror configured in /etc/apt" >&2; exit 1; }

mkdir -p "$cache/lists/partial" "$cache/archives/partial"
echo "deb $mirror $suite main" > "$cache/sources.list"
apt=(apt-get -q -o Dir::Etc::SourceList="$cache/sources.list" -o Dir::Etc::SourceParts=/dev/null
     -o Dir::State::Lists="$cache/lists" -o Dir::Cache="$cache" -o APT::Architecture="$arch"
     -o APT::Architectures="$arch" -o APT::Sandbox::User=root)
# The index is fetched once per cache; a version missing from it fetches it anew.
fetch() { interruptible env -C "$cache/archives" "${apt[@]}" download "$@" >/dev/null; }
if ! ls "$cache/lists/"*Packages* >/dev/null 2>&1 || ! fetch "$@" 2>/dev/null; then
  interruptible "${apt[@]}" update >/dev/null
  fetch "$@"
fi

# What an earlier run that was killed outright left (this run's own goes on exit).
mkdir -p "$(dirname "$dest")"
rm -rf "$dest".part.*
new=$(mktemp -d "$dest.part.XXXXXX")
trap 'rm -rf "$new" "$new.old"' EXIT
for p in "$@"; do
  name=${p%%=*} version=${p#*=}
  deb=$(ls "$cache/archives/${name}_${version//:/%3a}_"*.deb)
  interruptible dpkg-deb -x "$deb" "$new"
done
echo "$want" > "$new/.debs"
chmod 755 "$new"
if [ -e "$dest" ]; then mv -T "$dest" "$new.old"; fi
mv -T "$new" "$dest"
