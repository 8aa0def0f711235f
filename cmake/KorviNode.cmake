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
