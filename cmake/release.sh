#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# release.sh MANIFEST OUTDIR: the release, the same bytes from the same commit whoever
# builds it, wherever, whenever. In OUTDIR:
#   NAME-VERSION-TARGET.tar.gz       the deliverables, stripped, at their device paths
#   NAME-VERSION-TARGET.spdx.json    its bill of materials (release-spdx.py)
#   NAME-VERSION.source.spdx         the source tree's, from the REUSE tool
#   NAME-VERSION.tar.gz              the source release: the last commit's tree in a
#                                    folder NAME-VERSION (git archive), what firmware
#                                    recipes build from
#   SHA256SUMS                       the four
# MANIFEST (written by the build, tab-separated): "name|version|target|source|build
# VALUE" lines. The files are what the build's install rules put in the Runtime
# component under a prefix of /usr, stripped: the release and an integrator's install
# hold the same files at the same paths.
# Every member gets the last commit's time (SOURCE_DATE_EPOCH when set), owner 0/0 as
# numbers, a fixed mode, and the archive lists them sorted by name; gzip leaves out its
# own name and time stamp. (CPack's archives record the builder's owner and the files'
# times.) The source release is git's archive of the last commit, with that commit's
# time and fixed modes, compressed the same way. A tree without its own git checkout (an
# unpacked source release, built with SOURCE_DATE_EPOCH) makes the rest without it: the
# commit it came from is not there to archive.
set -euo pipefail
manifest=$1 out=$2
while IFS=$'\t' read -r kind value; do
  case $kind in
    name) name=$value ;; version) version=$value ;; target) target=$value ;;
    source) src=$value ;; build) build=$value ;;
  esac
done < "$manifest"
# The tree's own checkout only: an unpacked source release inside some other repository
# must not take that repository's commit for its own.
checkout=no
[ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$src" && pwd -P)" ] && checkout=yes
[ $checkout = yes ] && : "${SOURCE_DATE_EPOCH:=$(git -C "$src" log -1 --format=%ct)}"
[ -n "${SOURCE_DATE_EPOCH:-}" ] || { echo "release: set SOURCE_DATE_EPOCH, or build from a git checkout" >&2; exit 1; }
export SOURCE_DATE_EPOCH LC_ALL=C TZ=UTC
release=$name-$version-$target
source_release=$name-$version.tar.gz

mkdir -p "$out"
work=$(mktemp -d "$out/.release.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr --component Runtime --strip > /dev/null
find "$root" -type d -exec chmod 0755 {} +
(cd "$root" && ls -A) > "$work/top"
tar -C "$root" --format=gnu --sort=name --mtime="@$SOURCE_DATE_EPOCH" \
  --owner=0 --group=0 --numeric-owner --mode=go-w --files-from="$work/top" -cf "$work/release.tar"
gzip -n -9 < "$work/release.tar" > "$work/$release.tar.gz"

if [ $checkout = yes ]; then
  git -C "$src" -c tar.umask=022 -c core.autocrlf=false archive --format=tar \
    --prefix="$name-$version/" HEAD > "$work/source.tar"
  gzip -n -9 < "$work/source.tar" > "$work/$source_release"
else
  echo "release: $src is no git checkout of its own: no source release $source_release" >&2
fi

# The source tree's licences and copyrights, file by file. The tool names the document
# after the folder and stamps it with the time and a random namespace: all three are
# fixed here, the namespace from the document's own content.
reuse --root "$src" spdx -o "$work/source.spdx"
created=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%dT%H:%M:%SZ)
sed -i -e "s|^DocumentName: .*|DocumentName: $name-$version.source|" \
  -e "s|^Created: .*|Created: $created|" \
  -e 's|^DocumentNamespace: .*|DocumentNamespace: @NS@|' \
  -e '/^Creator: Person: Anonymous/d' \
  -e 's|^Creator: Organization: Anonymous ()|Creator: Organization: The handheld-userland authors|' "$work/source.spdx"
# The source release as a package of its own (its files are the tree's, listed above).
if [ -f "$work/$source_release" ]; then
  cat >> "$work/source.spdx" <<EOF

PackageName: $name
SPDXID: SPDXRef-Package-$name-source
PackageVersion: $version
PackageFileName: $source_release
PackageSupplier: Organization: The handheld-userland authors
PackageDownloadLocation: NOASSERTION
FilesAnalyzed: false
PackageChecksum: SHA1: $(sha1sum < "$work/$source_release" | cut -c1-40)
PackageChecksum: SHA256: $(sha256sum < "$work/$source_release" | cut -c1-64)
PackageLicenseConcluded: MIT
PackageLicenseDeclared: MIT
PackageCopyrightText: <text>2026 The handheld-userland authors</text>
Relationship: SPDXRef-DOCUMENT describes SPDXRef-Package-$name-source
EOF
fi
ns=https://spdx.org/spdxdocs/$name-$version.source-$(sha256sum < "$work/source.spdx" | cut -c1-64)
sed -i "s|@NS@|$ns|" "$work/source.spdx"
mv "$work/source.spdx" "$work/$name-$version.source.spdx"

made=("$release.tar.gz" "$release.spdx.json" "$name-$version.source.spdx")
source_arg=-
if [ -f "$work/$source_release" ]; then
  made+=("$source_release")
  source_arg=$work/$source_release
else
  rm -f "$out/$source_release"  # a previous build's is not this tree's
fi
python3 "$(dirname "$0")/release-spdx.py" "$work/$release.tar.gz" "$root" "$name" "$version" \
  "$work/$name-$version.source.spdx" "$SOURCE_DATE_EPOCH" "$source_arg" > "$work/$release.spdx.json"

(cd "$work" && sha256sum "${made[@]}") > "$work/SHA256SUMS"
for f in "${made[@]}" SHA256SUMS; do
  chmod 0644 "$work/$f"
  mv -f "$work/$f" "$out/$f"
done
