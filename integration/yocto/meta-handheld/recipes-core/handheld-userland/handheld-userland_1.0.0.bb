# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
SUMMARY = "The handheld's low-level userland"
DESCRIPTION = "The hotplug agent and its uevent listener, the SD-card, screen text and \
image check tools, and the display port library that the OpenGL ES driver loads."
LICENSE = "MIT"
LIC_FILES_CHKSUM = "file://LICENSE;md5=abd4430f6233521afeb487f0e147c03b"

# Builds this checkout; for a release, set SRC_URI to its tarball and drop externalsrc.
inherit cmake externalsrc
EXTERNALSRC = "${@os.path.abspath(os.path.join(d.getVar('THISDIR'), '../../../../..'))}"

# The kernel runs its uevent helper from /sbin/hotplug: the agent and the listener go
# to ${base_sbindir}, which ${PN} packages by default; the header, the namelink and
# accelhost.pc go to ${PN}-dev.
EXTRA_OECMAKE = "-DBUILD_TESTING=OFF -DHH_AGENT_DIR=${base_sbindir}"
