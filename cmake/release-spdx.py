#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
"""release-spdx.py TARBALL ROOT NAME VERSION SOURCE-SPDX EPOCH SOURCE-TARBALL: the
release's bill of materials (SPDX 2.3, JSON) on standard output.

The package (the tarball: name, version, licence, SHA-256), each file in it (ROOT holds
them as packed) with its checksums and licence, and the C library they link as a
dependency. That library's version is not asserted: any release from the newest GLIBC_
symbol version any file asks for on serves, and that floor, named as a version, would
be read by a scanner as the library's own release; the comment names it. The source
tree's document (SOURCE-SPDX) is referred to by namespace and checksum. Nothing in it
depends on when or where it was made: the creation time is EPOCH, the namespace is
derived from the tarball's hash. The source release (SOURCE-TARBALL, "-" when there is
none) is a package of its own, the one the release is generated from."""
import hashlib
import json
import os
import re
import subprocess
import sys
import time

tarball, root, name, version, source_doc, epoch, source_tarball = sys.argv[1:]
LICENCE = "MIT"
COPYRIGHT = "2026 The handheld-userland authors"


def digest(path, algorithm):
    h = hashlib.new(algorithm)
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(65536), b""):
            h.update(chunk)
    return h.hexdigest()


def spdx_id(kind, text):
    return "SPDXRef-%s-%s" % (kind, re.sub(r"[^A-Za-z0-9.-]", "-", text))


def readelf(option, path):
    return subprocess.run(["readelf", option, path], check=True, capture_output=True, text=True).stdout


def version_key(v):
    return tuple(int(p) for p in v.split("."))


paths = sorted(os.path.relpath(os.path.join(d, f), root)
               for d, _, names in os.walk(root) for f in names)
release = os.path.basename(tarball)
tar_sha256 = digest(tarball, "sha256")
package = spdx_id("Package", name)
glibc = spdx_id("Package", "glibc")

files, relationships, newest = [], [], None
for p in paths:
    full = os.path.join(root, p)
    fid = spdx_id("File", p)
    files.append({
        "SPDXID": fid,
        "fileName": "./" + p,
        "fileTypes": ["BINARY"],
        "checksums": [{"algorithm": "SHA1", "checksumValue": digest(full, "sha1")},
                      {"algorithm": "SHA256", "checksumValue": digest(full, "sha256")}],
        "licenseConcluded": LICENCE,
        "licenseInfoInFiles": [LICENCE],
        "copyrightText": COPYRIGHT,
    })
    relationships.append({"spdxElementId": package, "relationshipType": "CONTAINS", "relatedSpdxElement": fid})
    if "Shared library: [libc.so.6]" in readelf("-d", full):
        relationships.append({"spdxElementId": fid, "relationshipType": "DYNAMIC_LINK", "relatedSpdxElement": glibc})
    for v in re.findall(r"Name: GLIBC_([0-9.]+)", readelf("-V", full)):
        if newest is None or version_key(v) > version_key(newest):
            newest = v

# The package verification code: SHA-1 over the files' sorted SHA-1s.
sha1s = sorted(f["checksums"][0]["checksumValue"] for f in files)
verification = hashlib.sha1("".join(sha1s).encode()).hexdigest()

doc = {
    "spdxVersion": "SPDX-2.3",
    "dataLicense": "CC0-1.0",
    "SPDXID": "SPDXRef-DOCUMENT",
    "name": release,
    "documentNamespace": "https://spdx.org/spdxdocs/%s-%s" % (release, tar_sha256),
    "creationInfo": {
        "created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(epoch))),
        "creators": ["Organization: The handheld-userland authors", "Tool: release-spdx.py"],
    },
    "externalDocumentRefs": [{
        "externalDocumentId": "DocumentRef-source",
        "spdxDocument": next(l.split(": ", 1)[1].strip() for l in open(source_doc)
                             if l.startswith("DocumentNamespace: ")),
        "checksum": {"algorithm": "SHA1", "checksumValue": digest(source_doc, "sha1")},
    }],
    "documentDescribes": [package],
    "packages": [{
        "SPDXID": package,
        "name": name,
        "versionInfo": version,
        "packageFileName": release,
        "supplier": "Organization: The handheld-userland authors",
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": True,
        "packageVerificationCode": {"packageVerificationCodeValue": verification},
        "checksums": [{"algorithm": "SHA256", "checksumValue": tar_sha256}],
        "licenseConcluded": LICENCE,
        "licenseDeclared": LICENCE,
        "licenseInfoFromFiles": [LICENCE],
        "copyrightText": COPYRIGHT,
        "hasFiles": [f["SPDXID"] for f in files],
    }, {
        "SPDXID": glibc,
        "name": "glibc",
        "versionInfo": "NOASSERTION",
        "comment": "The GNU C library of the device, any ARM EABI build"
                   + (": the files ask for symbol versions up to GLIBC_%s." % newest if newest else "."),
        "supplier": "NOASSERTION",
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False,
        "licenseConcluded": "NOASSERTION",
        "licenseDeclared": "LGPL-2.1-or-later",
        "copyrightText": "NOASSERTION",
        "primaryPackagePurpose": "LIBRARY",
    }],
    "files": files,
    "relationships": [
        {"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES", "relatedSpdxElement": package},
        {"spdxElementId": package, "relationshipType": "DEPENDS_ON", "relatedSpdxElement": glibc},
        {"spdxElementId": package, "relationshipType": "GENERATED_FROM",
         "relatedSpdxElement": "DocumentRef-source:SPDXRef-DOCUMENT"},
    ] + relationships,
}
if source_tarball != "-":
    source = spdx_id("Package", name + "-source")
    doc["packages"].append({
        "SPDXID": source,
        "name": name,
        "versionInfo": version,
        "packageFileName": os.path.basename(source_tarball),
        "supplier": "Organization: The handheld-userland authors",
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False,
        "checksums": [{"algorithm": "SHA256", "checksumValue": digest(source_tarball, "sha256")}],
        "licenseConcluded": LICENCE,
        "licenseDeclared": LICENCE,
        "copyrightText": COPYRIGHT,
        "primaryPackagePurpose": "SOURCE",
    })
    doc["relationships"].append({"spdxElementId": package, "relationshipType": "GENERATED_FROM",
                                 "relatedSpdxElement": source})
json.dump(doc, sys.stdout, indent=2, sort_keys=False)
sys.stdout.write("\n")
