# Node runs the conformance suites (the official Stream SDKs against the devserver).
# scripts/install-deps installs it, so a missing Node is a configuration error: the suites
# would otherwise vanish from the test run without a trace. KORVI_CONFORMANCE=OFF leaves
# them out on purpose.
option(KORVI_CONFORMANCE "Register the conformance suites, which need Node" ON)

# Sets NODE_EXECUTABLE, or stops the configuration when the suites are on and Node is
# missing. Returns with NODE_EXECUTABLE unset when the suites are off.
function(korvi_require_node)
  if(NOT KORVI_CONFORMANCE)
    message(STATUS "Conformance suites turned off (KORVI_CONFORMANCE=OFF)")
    return()
  endif()
  find_program(NODE_EXECUTABLE node)
  if(NOT NODE_EXECUTABLE OR NOT EXISTS "${NODE_EXECUTABLE}")
    message(FATAL_ERROR "Node was not found, and the conformance suites need it. Install it with "
                        "scripts/install-deps, or configure with -DKORVI_CONFORMANCE=OFF to leave the suites out.")
  endif()
  set(NODE_EXECUTABLE "${NODE_EXECUTABLE}" PARENT_SCOPE)
endfunction()

# A target `name` that runs a benchmark binary against its Node peer script:
#   <binary> <devserver> <node> <script> [args...]
# with the official SDKs on NODE_PATH. Without Node the target still exists and fails,
# saying why: a comparison must not quietly lose its peer.
function(korvi_peer_bench name binary script)
  find_program(NODE_EXECUTABLE node)
  if(NOT NODE_EXECUTABLE)
    add_custom_target(${name}
      COMMAND ${CMAKE_COMMAND} -E echo "${name}: Node was not found; the benchmark needs it for its SDK peer"
      COMMAND ${CMAKE_COMMAND} -E false)
    return()
  endif()
  add_custom_target(${name}
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${PROJECT_SOURCE_DIR}/tests/conformance/node_modules QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:${binary}> $<TARGET_FILE:korvi-devserver> ${NODE_EXECUTABLE} ${script} ${ARGN}
    DEPENDS ${binary} korvi-devserver
    USES_TERMINAL)
endfunction()
