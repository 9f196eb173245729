# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Deliverables: what an integrator copies onto the device. They link the C library
# only, are hardened as distributions harden programs started as root, and on the
# device preset link against the device's C library; every other target (tests,
# stand-ins, benchmarks) may use more. They install where GNUInstallDirs says, but for
# the hotplug agent and its listener, which go where the kernel runs its helper.
set(HH_DELIVERABLES "" CACHE INTERNAL "")

include(GNUInstallDirs)
set(HH_AGENT_DIR /sbin CACHE PATH
    "Folder of the hotplug agent and hotplugd: change it together with the kernel's uevent helper path")
cmake_path(ABSOLUTE_PATH HH_AGENT_DIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
           OUTPUT_VARIABLE HH_AGENT_FULL_DIR)

# Stack protector, fortified calls (they need optimisation, which every preset has),
# position-independent code, and relocations read-only after immediate binding. Where
# the integrator's flags already choose a stack protector or a fortify level, theirs
# stand: a second definition would only warn on every file and override their choice.
# With HH_OWN_FLAGS off none of it is added: a firmware build system hardens in its
# compiler wrapper or its flags (or chooses not to), and its choice is the only one.
set(HH_HARDENING_COMPILE "")
set(HH_HARDENING_LINK "")
if(HH_OWN_FLAGS)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" hh_config)
  set(hh_theirs "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS_${hh_config}} ${CMAKE_CXX_FLAGS_${hh_config}}")
  if(NOT hh_theirs MATCHES "-f(no-)?stack-protector")
    list(APPEND HH_HARDENING_COMPILE -fstack-protector-strong)
  endif()
  if(NOT hh_theirs MATCHES "_FORTIFY_SOURCE")
    list(APPEND HH_HARDENING_COMPILE -D_FORTIFY_SOURCE=2)
  endif()
  set(HH_HARDENING_LINK -Wl,-z,relro,-z,now)
endif()

# hh_hardened(TARGET): for the deliverables and the libraries they are built from.
function(hh_hardened target)
  if(NOT HH_OWN_FLAGS)
    return()
  endif()
  target_compile_options(${target} PRIVATE ${HH_HARDENING_COMPILE})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE" OR kind STREQUAL "SHARED_LIBRARY")
    target_link_options(${target} PRIVATE ${HH_HARDENING_LINK})
  endif()
endfunction()

# hh_device_linked(TARGET): the target runs on the device or inside a device process
# (a preloaded stand-in, the stand-in graphics driver), so it links against the device's
# C library (HH_OLD_LIBC_LINK_OPTIONS of the toolchain file; empty elsewhere).
function(hh_device_linked target)
  target_link_options(${target} PRIVATE ${HH_OLD_LIBC_LINK_OPTIONS})
endfunction()

function(hh_deliverable name full_destination)
  hh_hardened(${name})
  hh_device_linked(${name})
  set_target_properties(${name} PROPERTIES HH_DESTINATION ${full_destination})
  set(HH_DELIVERABLES ${HH_DELIVERABLES} ${name} CACHE INTERNAL "")
endfunction()

# hh_program(NAME bin|agent SOURCE...): a program in the programs' folder, or in the
# agent's. Programs share common/ (the standard descriptors' check).
function(hh_program name where)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/common)
  if(where STREQUAL "agent")
    set(dest ${HH_AGENT_DIR})
    set(full ${HH_AGENT_FULL_DIR})
  else()
    set(dest ${CMAKE_INSTALL_BINDIR})
    set(full ${CMAKE_INSTALL_FULL_BINDIR})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${dest} COMPONENT Runtime)
  hh_deliverable(${name} ${full})
endfunction()

# A library is read, not run: 0644. Its namelink is for building against it, and goes
# with the development files.
function(hh_shared_library name)
  add_library(${name} SHARED ${ARGN})
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT Runtime NAMELINK_COMPONENT Development
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  hh_deliverable(${name} ${CMAKE_INSTALL_FULL_LIBDIR})
endfunction()

# hh_device_path(OUT TARGET): where a deliverable lies on the device, relative to its
# root (a generator expression). Its mode there is the install rule's.
function(hh_device_path out target)
  get_target_property(dest ${target} HH_DESTINATION)
  string(REGEX REPLACE "^/+" "" dest "${dest}")
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "SHARED_LIBRARY")
    set(${out} "${dest}/$<TARGET_SONAME_FILE_NAME:${target}>" PARENT_SCOPE)
  else()
    set(${out} "${dest}/$<TARGET_FILE_NAME:${target}>" PARENT_SCOPE)
  endif()
endfunction()
