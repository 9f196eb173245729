# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# release_docs.sh VERSION GLIBC: what lies beside the release tarball, made afresh from
# this build, checked against the tarball's actual contents: SHA256SUMS, the release's
# SPDX 2.3 document (the package with VERSION and its licence, each file with its
# checksums, the C library as a dependency of no asserted version, its comment naming
# the newest symbol version the files ask for, at most GLIBC_<GLIBC>, "-" for any), and
# the source tree's document from the REUSE tool; both fixed by the last commit's time,
# both naming the source release by its checksum.
. "$HH_SOURCE/tests/lib/testlib.sh"
version=$1 glibc=$2
out=$TESTDIR/pkg
bash "$HH_SOURCE/cmake/release.sh" "$HH_BUILD/release.manifest" "$out"
tarball=$(ls "$out"/handheld-userland-*-*.tar.gz)
srctar=$out/handheld-userland-$version.tar.gz
release=$(basename "$tarball")
epoch=$(git -C "$HH_SOURCE" log -1 --format=%ct)

testing "SHA256SUMS: the tarball, both documents and the source release, all good" "cd '$out' && sha256sum -c SHA256SUMS" \
  "$release: OK\n${release%.tar.gz}.spdx.json: OK\nhandheld-userland-$version.source.spdx: OK\nhandheld-userland-$version.tar.gz: OK\n"
testing "a changed byte is caught" \
  "cp -r '$out' '$TESTDIR/bad' && flip '$TESTDIR/bad/$release' 100 &&
   cd '$TESTDIR/bad' && sha256sum --quiet -c SHA256SUMS 2>/dev/null; echo \$?" "$release: FAILED\n1\n"

# Each finding of the checker is one line: "ok WHAT" or "bad WHAT: DETAIL". It unpacks
# the files into a folder of its own to read their symbol versions.
mkdir "$TESTDIR/unpacked"
python3 - "$tarball" "${tarball%.tar.gz}.spdx.json" "$out/handheld-userland-$version.source.spdx" \
  "$version" "$glibc" "$epoch" "$HH_SOURCE" "$TESTDIR/unpacked" "$srctar" > "$TESTDIR/findings" <<'PY' || fail "the checker ran to its end"
import hashlib, json, os, re, subprocess, sys, tarfile, time
tarball, sbom, source, version, glibc, epoch, src, unpacked, srctar = sys.argv[1:]
doc = json.load(open(sbom))
def say(ok, what, detail=""):
    print("ok " + what if ok else "bad %s: %s" % (what, detail))
blob = open(tarball, "rb").read()
tar_sha = hashlib.sha256(blob).hexdigest()
members = {}
newest = None  # the newest GLIBC_ symbol version a member asks for
def version_key(v):
    return tuple(int(p) for p in v.split("."))
with tarfile.open(tarball) as t:
    for m in t:
        if m.isfile():
            data = t.extractfile(m).read()
            members["./" + m.name] = (hashlib.sha1(data).hexdigest(), hashlib.sha256(data).hexdigest())
            path = os.path.join(unpacked, str(len(members)))
            open(path, "wb").write(data)
            elf = subprocess.run(["readelf", "-VW", path], capture_output=True, text=True).stdout
            for v in re.findall(r"Name: GLIBC_([0-9.]+)", elf):
                if newest is None or version_key(v) > version_key(newest):
                    newest = v
say(doc.get("spdxVersion") == "SPDX-2.3" and doc.get("dataLicense") == "CC0-1.0"
    and doc.get("SPDXID") == "SPDXRef-DOCUMENT", "SPDX 2.3 document", doc.get("spdxVersion"))
ids = {p["SPDXID"]: p for p in doc["packages"]}
pkg = [p for p in doc["packages"] if p["SPDXID"] in doc["documentDescribes"]]
say(len(pkg) == 1, "describes one package", doc["documentDescribes"])
pkg = pkg[0]
say((pkg["name"], pkg["versionInfo"], pkg["licenseDeclared"], pkg["licenseConcluded"])
    == ("handheld-userland", version, "MIT", "MIT"), "package: name, version, licence",
    (pkg["name"], pkg["versionInfo"], pkg["licenseDeclared"]))
say(pkg["checksums"] == [{"algorithm": "SHA256", "checksumValue": tar_sha}], "package: the tarball's SHA-256")
files = {f["fileName"]: f for f in doc["files"]}
say(sorted(files) == sorted(members), "files: exactly the tarball's", (sorted(files), sorted(members)))
for name, (sha1, sha256) in sorted(members.items()):
    f = files.get(name, {})
    sums = {c["algorithm"]: c["checksumValue"] for c in f.get("checksums", [])}
    say(sums == {"SHA1": sha1, "SHA256": sha256}, name + ": checksums", sums)
    say(f.get("licenseConcluded") == "MIT" and f.get("licenseInfoInFiles") == ["MIT"], name + ": licence MIT")
code = hashlib.sha1("".join(sorted(s for s, _ in members.values())).encode()).hexdigest()
say(pkg["packageVerificationCode"]["packageVerificationCodeValue"] == code, "package: verification code")
rel = {(r["spdxElementId"], r["relationshipType"], r["relatedSpdxElement"]) for r in doc["relationships"]}
say(sorted(pkg["hasFiles"]) == sorted(f["SPDXID"] for f in doc["files"])
    and all((pkg["SPDXID"], "CONTAINS", f["SPDXID"]) in rel for f in doc["files"]), "package contains every file")
libc = [ids[b] for a, r, b in rel if a == pkg["SPDXID"] and r == "DEPENDS_ON" and b in ids]
say(len(libc) == 1 and libc[0]["name"] == "glibc", "package depends on glibc", libc)
if libc:
    say(all((f["SPDXID"], "DYNAMIC_LINK", libc[0]["SPDXID"]) in rel for f in doc["files"]), "every file links glibc")
    # The floor is no release of the library: a scanner would take "2.4" for glibc 2.4.
    say(libc[0]["versionInfo"] == "NOASSERTION", "glibc: no version asserted", libc[0]["versionInfo"])
    named = re.findall(r"GLIBC_([0-9]+(?:\.[0-9]+)*)", libc[0].get("comment", ""))
    say(newest is not None and named == [newest] and (glibc == "-" or version_key(newest) <= version_key(glibc)),
        "glibc: its comment names the files' newest symbol version, at most the floor", (named, newest))
created = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(epoch)))
say(doc["creationInfo"]["created"] == created, "created: the last commit's time", doc["creationInfo"]["created"])
say(doc["documentNamespace"].endswith("-" + tar_sha), "namespace from the tarball's hash", doc["documentNamespace"])
text = open(source).read()
ref = doc["externalDocumentRefs"][0]
ns = re.search(r"^DocumentNamespace: (.*)$", text, re.M).group(1)
say(ref["spdxDocument"] == ns and ref["checksum"]["checksumValue"] == hashlib.sha1(text.encode()).hexdigest(),
    "refers to the source document by namespace and checksum")
say(re.search(r"^Created: (.*)$", text, re.M).group(1) == created, "source document: the last commit's time")
say(ns.endswith("-" + hashlib.sha256(text.replace(ns, "@NS@").encode()).hexdigest()),
    "source document: namespace from its content", ns)
say("Anonymous" not in text and re.search(r"^DocumentName: handheld-userland-", text, re.M) is not None,
    "source document: named for the project, made by its authors")
tracked = [f for f in subprocess.run(["git", "-C", src, "ls-files"], capture_output=True, text=True, check=True).stdout.split()
           if not re.match(r"(LICENSE|LICENSES/|\.reuse/)", f)]  # the licences themselves
listed = set(re.findall(r"^FileName: \./(.*)$", text, re.M))
say(not set(tracked) - listed, "source document: every tracked file", sorted(set(tracked) - listed)[:5])
src_blob = open(srctar, "rb").read()
src_sha, src_sha1 = hashlib.sha256(src_blob).hexdigest(), hashlib.sha1(src_blob).hexdigest()
srcpkg = [p for p in doc["packages"] if p.get("packageFileName") == os.path.basename(srctar)]
say(len(srcpkg) == 1 and srcpkg[0]["checksums"] == [{"algorithm": "SHA256", "checksumValue": src_sha}]
    and (srcpkg[0]["name"], srcpkg[0]["versionInfo"], srcpkg[0]["licenseDeclared"]) == ("handheld-userland", version, "MIT"),
    "the source release: a package with its SHA-256, name, version, licence", srcpkg)
if srcpkg:
    say((pkg["SPDXID"], "GENERATED_FROM", srcpkg[0]["SPDXID"]) in rel, "the release is generated from the source release")
block = text[text.find("PackageFileName: " + os.path.basename(srctar)):]
say("PackageChecksum: SHA256: " + src_sha in block.split("\n\n")[0] and "PackageChecksum: SHA1: " + src_sha1 in block.split("\n\n")[0]
    and re.search(r"^Relationship: SPDXRef-DOCUMENT describes SPDXRef-Package-handheld-userland-source$", text, re.M) is not None,
    "source document: the source release as a package with its checksums, described")
PY
while read -r verdict what; do
  if [ "$verdict" = ok ]; then pass "$what"; else fail "$what"; fi
done < "$TESTDIR/findings"
finish
