# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# libaccelhost exports the fourteen entries of the graphics driver and nothing else.
. "$HH_SOURCE/tests/lib/testlib.sh"
lib=$1

testing "dynamic symbols are exactly the fourteen entries" \
  "readelf --dyn-syms -W '$lib' | awk '\$7 != \"UND\" && \$5 != \"LOCAL\" && NR > 3 { print \$8 }' | sort" \
  "OS_CreateWindow
OS_GetTickCount
OS_GetWindowSize
OS_InitFakeOS
OS_Sleep
VIROZIR_Finalize
VIROZIR_GetDisplayDirection
VIROZIR_GetWindowSize
VIROZIR_Initalize
VIROZIR_SetDisplayAddress
VIROZIR_SetWindow
VIROZIR_Sleep
VIROZIR_SwapBufferCallback
VIROZIR_WaitForDisplayAddressPatched
"
testing "the entries are functions" \
  "readelf --dyn-syms -W '$lib' | awk '\$8 ~ /^(VIROZIR|OS)_/ { print \$4, \$5 }' | sort -u" "FUNC GLOBAL\n"
testing "SONAME" "readelf -d '$lib' | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p'" "libaccelhost.so.0\n"
# The register window lies above 2 GiB: its offset must go through the 64-bit call.
testing "maps and opens with 64-bit offsets" \
  "readelf --dyn-syms -W '$lib' | awk '\$7 == \"UND\" { sub(/@.*/, \"\", \$8); print \$8 }' | grep -E '^(mmap|open)(64)?\$' | sort" \
  "mmap64\nopen64\n"
finish
