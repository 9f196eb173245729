# Deliverables: what an integrator copies onto the device. They link the C library
# only; every other target (tests, stand-ins, benchmarks) may use more.
set(HH_DELIVERABLES "" CACHE INTERNAL "")

function(hh_program name destination)
  add_executable(${name} ${ARGN})
  install(TARGETS ${name} RUNTIME DESTINATION ${destination})
  set_target_properties(${name} PROPERTIES HH_DESTINATION ${destination})
  set(HH_DELIVERABLES ${HH_DELIVERABLES} ${name} CACHE INTERNAL "")
endfunction()

function(hh_shared_library name)
  add_library(${name} SHARED ${ARGN})
  install(TARGETS ${name} LIBRARY DESTINATION usr/lib NAMELINK_SKIP)
  set_target_properties(${name} PROPERTIES HH_DESTINATION usr/lib)
  set(HH_DELIVERABLES ${HH_DELIVERABLES} ${name} CACHE INTERNAL "")
endfunction()
