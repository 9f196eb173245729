# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
include $(sort $(wildcard $(BR2_EXTERNAL_HANDHELD_PATH)/package/*/*.mk))
