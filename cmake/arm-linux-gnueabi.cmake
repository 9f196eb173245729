# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The device: 32-bit ARM (ARMv5TE, soft-float EABI), Debian's cross compiler, and the
# device's older C library (glibc 2.31, unpacked by scripts/setup.sh into build/sysroot).
# Linked against the build machine's own 2.36, a program asks for symbol versions the
# device's library does not have, and does not start there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(HH_TARGET_NAME armv5te)

get_filename_component(HH_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/sysroot" ABSOLUTE)
set(HH_OLD_LIBC "${HH_SYSROOT}/usr/arm-linux-gnueabi")
set(HH_NEW_LIBC /usr/arm-linux-gnueabi)
if(NOT EXISTS "${HH_OLD_LIBC}/lib/libc.so.6")
  message(FATAL_ERROR "no device C library in ${HH_SYSROOT}: run scripts/setup.sh")
endif()

# Everything compiles against the old library's headers. The cross g++ finds the C
# library's headers by a path relative to itself, so --sysroot alone would keep the new
# ones: the include list is spelled out instead (libstdc++, gcc's own, then the C library).
# The flags are one command-line string, so each path in it is quoted: the tree may sit
# in a folder whose name holds blanks.
set(gcc_include /usr/lib/gcc-cross/arm-linux-gnueabi/12/include)
set(cxx_include ${HH_NEW_LIBC}/include/c++/12)
set(CMAKE_C_FLAGS_INIT "-nostdinc -isystem \"${gcc_include}\" -isystem \"${HH_OLD_LIBC}/include\"")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc -isystem \"${cxx_include}\" -isystem \"${cxx_include}/arm-linux-gnueabi\" \
-isystem \"${gcc_include}\" -isystem \"${HH_OLD_LIBC}/include\"")

# What runs on the device, or inside a device process, links against the old library
# (hh_device_linked in Deliverable.cmake); --sysroot makes libc.so's linker script
# resolve inside it. Test programs linked with libstdc++ need the new one and keep it.
set(HH_OLD_LIBC_LINK_OPTIONS "--sysroot=${HH_SYSROOT}" "-B${HH_OLD_LIBC}/lib/" "-L${HH_OLD_LIBC}/lib")

set(CMAKE_FIND_ROOT_PATH ${HH_NEW_LIBC})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# binfmt is not registered on the build machines: target programs run under qemu by
# name, on the device's kind of core (ARMv5TEJ), with the library they were linked for.
# Its static build where there is one: with no host libraries to load it starts in
# three quarters of the time, and the tests start it hundreds of times.
find_program(HH_QEMU_ARM NAMES qemu-arm-static qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HH_QEMU_ARM} -cpu arm926 -L "${HH_OLD_LIBC}")
set(HH_NEW_LIBC_EMULATOR ${HH_QEMU_ARM} -cpu arm926 -L "${HH_NEW_LIBC}")
