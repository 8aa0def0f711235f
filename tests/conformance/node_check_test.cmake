# Runs the Node check in a child CMake with the given settings and compares the outcome:
# EXPECTED_FAILURE 1 means the check must stop the configuration and name the way out.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/node_check_child_${KORVI_CONFORMANCE}.cmake
     "include(${KORVI_NODE_MODULE})\nkorvi_require_node()\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DKORVI_CONFORMANCE=${KORVI_CONFORMANCE}
                        -DNODE_EXECUTABLE=${NODE_EXECUTABLE} -P ${CMAKE_CURRENT_BINARY_DIR}/node_check_child_${KORVI_CONFORMANCE}.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECTED_FAILURE)
  if(result EQUAL 0)
    message(FATAL_ERROR "a missing Node passed the check:\n${out}${err}")
  endif()
  if(NOT err MATCHES "KORVI_CONFORMANCE=OFF")
    message(FATAL_ERROR "the error does not say how to turn the suites off:\n${err}")
  endif()
elseif(NOT result EQUAL 0)
  message(FATAL_ERROR "the check failed with the suites turned off:\n${out}${err}")
endif()
