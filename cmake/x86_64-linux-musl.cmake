# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The deliverables against musl (Debian's musl-tools and musl-dev, x86-64), as a musl
# toolchain builds them, for the host's tests to run (the musl preset). Debian has no
# musl C++ compiler: g++ with musl-gcc's specs (musl's start files, C library and
# loader), and the include list spelled out, libstdc++'s headers first (templates only:
# nothing of its library is linked), then gcc's own, then musl's. Those headers were
# configured for glibc and ask its version: musl's answer is "older than any".
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(HH_TARGET_NAME x86_64-musl)

set(specs /usr/lib/x86_64-linux-musl/musl-gcc.specs)
if(NOT EXISTS ${specs})
  message(FATAL_ERROR "no musl in /usr/lib/x86_64-linux-musl: run scripts/setup.sh")
endif()
set(gcc_include /usr/lib/gcc/x86_64-linux-gnu/12/include)
set(cxx_include /usr/include/c++/12)
# A toolchain's sysroot holds the kernel's headers beside the C library's; Debian's musl
# has none of its own: the build machine's (linux-libc-dev), and those alone.
set(kernel_include ${CMAKE_BINARY_DIR}/musl-kernel-include)
file(MAKE_DIRECTORY ${kernel_include})
foreach(pair linux=linux asm=x86_64-linux-gnu/asm asm-generic=asm-generic)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 target)
  file(CREATE_LINK /usr/include/${target} ${kernel_include}/${name} SYMBOLIC)
endforeach()
# Quoted: the build folder's path may hold a blank (the flags reach a shell as written).
set(CMAKE_C_FLAGS_INIT "-specs ${specs} -isystem \"${kernel_include}\"")
set(CMAKE_CXX_FLAGS_INIT "-specs ${specs} '-D__GLIBC_PREREQ(major,minor)=0' -nostdinc -isystem ${cxx_include} \
-isystem ${cxx_include}/../../x86_64-linux-gnu/c++/12 -isystem ${gcc_include} -isystem /usr/include/x86_64-linux-musl -isystem \"${kernel_include}\"")

set(CMAKE_FIND_ROOT_PATH /usr/lib/x86_64-linux-musl)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
