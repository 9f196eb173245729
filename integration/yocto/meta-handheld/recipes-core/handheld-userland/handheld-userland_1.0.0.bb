# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
SUMMARY = "The handheld's low-level userland"
DESCRIPTION = "The hotplug agent and its uevent listener, the SD-card, screen text and \
image check tools, and the display port library that the OpenGL ES driver loads."
# The project has no public site or download host: its releases are where the
# integrator keeps them (the layer's README).
HOMEPAGE = "${HANDHELD_USERLAND_RELEASES}"
SECTION = "base"
LICENSE = "MIT"
LIC_FILES_CHKSUM = "file://LICENSE;md5=abd4430f6233521afeb487f0e147c03b"

# The source release, from the folder the integrator names (a URL; or keep the file in
# DL_DIR, or name a folder in PREMIRRORS). BitBake checks it against the release's sum,
# from its SHA256SUMS; a release updates the pin, and an integrator building a tarball
# of its own sets HANDHELD_USERLAND_SHA256 beside it (local.conf). The pin: the source
# release of commit 73a61db.
HANDHELD_USERLAND_RELEASES ??= ""
HANDHELD_USERLAND_SHA256 ??= "da4563752b05d26404fa5210b09293a3f5a3624956dba5211285a121c3fadd9a"
HANDHELD_USERLAND_TARBALL = "${HANDHELD_USERLAND_RELEASES}/${BP}.tar.gz"
# Nothing to fetch until then (a checkout built with externalsrc needs nothing).
SRC_URI = "${@'${HANDHELD_USERLAND_TARBALL}' if d.getVar('HANDHELD_USERLAND_RELEASES') else ''}"
SRC_URI[sha256sum] = "${HANDHELD_USERLAND_SHA256}"

# The display port library hands 32-bit addresses to the graphics driver: all of the
# userland builds, and is tested, on 32-bit ARM only.
COMPATIBLE_HOST = "arm-.*-linux.*"

inherit cmake update-rc.d systemd

# The kernel runs its uevent helper from /sbin/hotplug: the agent and the listener go
# to ${base_sbindir} (/usr/sbin with usrmerge, /sbin a link to it), and the listener's
# default agent follows. OE's own hardening and debug source paths, not the project's.
EXTRA_OECMAKE = "-DBUILD_TESTING=OFF -DHH_AGENT_DIR=${base_sbindir} -DHH_OWN_FLAGS=OFF"

# Until the folder is named, a build stops at the fetch and says why; parsing goes on,
# and so do devtool modify and externalsrc, which replace the fetch with a checkout.
python do_fetch:prepend() {
    if not d.getVar("HANDHELD_USERLAND_RELEASES"):
        bb.fatal("HANDHELD_USERLAND_RELEASES is not set: the folder of handheld-userland's source releases (meta-handheld's README.md)")
}

# hotplugd started by init, for a kernel without the uevent helper: install
# ${PN}-hotplugd (not both: with the helper set too, each event runs the agent twice).
# In the start script and the unit, the line naming the daemon names it where it is.
do_install:append() {
    install -d ${D}${sysconfdir}/init.d ${D}${systemd_system_unitdir}
    sed 's|^DAEMON=.*/hotplugd$|DAEMON=${base_sbindir}/hotplugd|' ${S}/integration/init/hotplugd \
        > ${D}${sysconfdir}/init.d/hotplugd
    chmod 0755 ${D}${sysconfdir}/init.d/hotplugd
    sed 's|^ExecStart=[^ ]*/hotplugd |ExecStart=${base_sbindir}/hotplugd |' ${S}/integration/init/hotplugd.service \
        > ${D}${systemd_system_unitdir}/hotplugd.service
    chmod 0644 ${D}${systemd_system_unitdir}/hotplugd.service
}

PACKAGES =+ "${PN}-hotplugd"
FILES:${PN}-hotplugd = "${base_sbindir}/hotplugd ${sysconfdir}/init.d/hotplugd ${systemd_system_unitdir}/hotplugd.service"
INITSCRIPT_PACKAGES = "${PN}-hotplugd"
INITSCRIPT_NAME:${PN}-hotplugd = "hotplugd"
# Before udev (S04udev) and mdev replay the boot's events, after the mounts (S03).
INITSCRIPT_PARAMS:${PN}-hotplugd = "start 04 S ."
SYSTEMD_PACKAGES = "${PN}-hotplugd"
SYSTEMD_SERVICE:${PN}-hotplugd = "hotplugd.service"

# What the programs run: a shell, mount and umount, modprobe, ps, grep, awk, xargs and
# kill (busybox has them all); the start script's setsid, mktemp and mkfifo.
RDEPENDS:${PN} = "${VIRTUAL-RUNTIME_base-utils}"
RDEPENDS:${PN}-hotplugd = "${PN} ${VIRTUAL-RUNTIME_base-utils}"
