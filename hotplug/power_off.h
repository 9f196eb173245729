// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
#pragma once
int power_off_handler();
