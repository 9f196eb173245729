# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Deliverables: what an integrator copies onto the device. They link the C library
# only, are hardened as distributions harden programs started as root, and on the
# device preset link against the device's C library; every other target (tests,
# stand-ins, benchmarks) may use more.
set(HH_DELIVERABLES "" CACHE INTERNAL "")

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

# Stack protector, fortified calls (they need optimisation, which every preset has),
# position-independent code, and relocations read-only after immediate binding.
set(HH_HARDENING_COMPILE -fstack-protector-strong -D_FORTIFY_SOURCE=2)
set(HH_HARDENING_LINK -Wl,-z,relro,-z,now)

# hh_hardened(TARGET): for the deliverables and the libraries they are built from.
function(hh_hardened target)
  target_compile_options(${target} PRIVATE ${HH_HARDENING_COMPILE})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE" OR kind STREQUAL "SHARED_LIBRARY")
    target_link_options(${target} PRIVATE ${HH_HARDENING_LINK})
  endif()
endfunction()

# hh_device_linked(TARGET): the target runs on the device or inside a device process
# (a preloaded stand-in, the stand-in graphics driver), so it links against the device's
# C library (HH_OLD_LIBC_LINK_OPTIONS of the toolchain file; empty on the host).
function(hh_device_linked target)
  target_link_options(${target} PRIVATE ${HH_OLD_LIBC_LINK_OPTIONS})
endfunction()

# Programs share common/ (the standard descriptors' check).
function(hh_program name destination)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/common)
  hh_hardened(${name})
  hh_device_linked(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${destination})
  set_target_properties(${name} PROPERTIES HH_DESTINATION ${destination})
  set(HH_DELIVERABLES ${HH_DELIVERABLES} ${name} CACHE INTERNAL "")
endfunction()

# A library is read, not run: 0644.
function(hh_shared_library name)
  add_library(${name} SHARED ${ARGN})
  hh_hardened(${name})
  hh_device_linked(${name})
  install(TARGETS ${name} LIBRARY DESTINATION usr/lib NAMELINK_SKIP
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  set_target_properties(${name} PROPERTIES HH_DESTINATION usr/lib)
  set(HH_DELIVERABLES ${HH_DELIVERABLES} ${name} CACHE INTERNAL "")
endfunction()

# hh_device_path(OUT TARGET): where a deliverable lies on the device, relative to its
# root (a generator expression); OUT_MODE its mode there, a library being read, not run.
function(hh_device_path out target)
  get_target_property(dest ${target} HH_DESTINATION)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "SHARED_LIBRARY")
    set(${out} "${dest}/$<TARGET_SONAME_FILE_NAME:${target}>" PARENT_SCOPE)
    set(${out}_MODE 0644 PARENT_SCOPE)
  else()
    set(${out} "${dest}/$<TARGET_FILE_NAME:${target}>" PARENT_SCOPE)
    set(${out}_MODE 0755 PARENT_SCOPE)
  endif()
endfunction()
