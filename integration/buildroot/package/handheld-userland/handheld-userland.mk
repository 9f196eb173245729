# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Builds this checkout; for a release, set _SITE to its tarball and drop _SITE_METHOD.
HANDHELD_USERLAND_VERSION = 1.0.0
HANDHELD_USERLAND_SITE = $(BR2_EXTERNAL_HANDHELD_PATH)/../..
HANDHELD_USERLAND_SITE_METHOD = local
HANDHELD_USERLAND_LICENSE = MIT
HANDHELD_USERLAND_LICENSE_FILES = LICENSE
# The library's header, namelink and pkg-config file, for packages built against it.
HANDHELD_USERLAND_INSTALL_STAGING = YES
# The kernel runs its uevent helper from /sbin/hotplug, whatever the prefix.
HANDHELD_USERLAND_CONF_OPTS = -DHH_AGENT_DIR=/sbin

$(eval $(cmake-package))
