################################################################################
#
# handheld-userland
#
################################################################################

# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT

# The source release, from where the integrator keeps it (the project has no download
# site). A checkout instead: HANDHELD_USERLAND_OVERRIDE_SRCDIR in local.mk.
HANDHELD_USERLAND_VERSION = 1.0.0
HANDHELD_USERLAND_SITE = $(call qstrip,$(BR2_PACKAGE_HANDHELD_USERLAND_SITE))
HANDHELD_USERLAND_LICENSE = MIT
HANDHELD_USERLAND_LICENSE_FILES = LICENSE
# The library's header, namelink and pkg-config file, for packages built against it.
HANDHELD_USERLAND_INSTALL_STAGING = YES
# The kernel runs its uevent helper from /sbin/hotplug, whatever the prefix. Buildroot
# hardens (or not) in its compiler wrapper: none of the project's own flags.
HANDHELD_USERLAND_CONF_OPTS = -DHH_AGENT_DIR=/sbin -DHH_OWN_FLAGS=OFF

ifeq ($(BR2_PACKAGE_HANDHELD_USERLAND_HOTPLUGD),y)
# init starts hotplugd, which runs the agent: the kernel's helper would run it twice.
define HANDHELD_USERLAND_INSTALL_INIT_SYSV
	$(INSTALL) -D -m 0755 $(@D)/integration/init/hotplugd \
		$(TARGET_DIR)/etc/init.d/S05hotplugd
endef

define HANDHELD_USERLAND_INSTALL_INIT_SYSTEMD
	$(INSTALL) -D -m 0644 $(@D)/integration/init/hotplugd.service \
		$(TARGET_DIR)/usr/lib/systemd/system/hotplugd.service
endef
else
# The kernel runs the agent itself (integration/kernel/uevent-helper.config).
define HANDHELD_USERLAND_LINUX_CONFIG_FIXUPS
	$(call KCONFIG_ENABLE_OPT,CONFIG_UEVENT_HELPER)
	$(call KCONFIG_SET_OPT,CONFIG_UEVENT_HELPER_PATH,"/sbin/hotplug")
endef
endif

$(eval $(cmake-package))
