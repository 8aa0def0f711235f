# Shared build helpers.

# Adds every direct subdirectory of the current source directory that has a
# CMakeLists.txt, in name order, so that a new area needs no edit of its parent.
function(korvi_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Warnings used by every project target.
function(korvi_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# korvi_test(NAME name SOURCES ... LIBS ... [LABELS ...] [DEVSERVER] [XVFB] [PRIVATE_KEYRING] [TIMEOUT s])
# A Qt Test executable registered with CTest. DEVSERVER makes the devserver binary
# known to the test through KORVI_DEVSERVER, so integration fixtures can start it.
# XVFB runs the test in a real X11 window on a virtual display (view tests whose pictures
# must look as on a desktop); other tests draw offscreen. PRIVATE_KEYRING runs the test in
# a session bus of its own with a fresh keyring, which it may lock.
function(korvi_test)
  cmake_parse_arguments(T "DEVSERVER;XVFB;PRIVATE_KEYRING" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  korvi_warnings(${T_NAME})
  if(T_XVFB)
    add_test(NAME ${T_NAME} COMMAND xvfb-run -a -s "-screen 0 1280x900x24" $<TARGET_FILE:${T_NAME}>)
    set(env "QT_QPA_PLATFORM=xcb" "QT_QUICK_CONTROLS_STYLE=Material")
  elseif(T_PRIVATE_KEYRING)
    add_test(NAME ${T_NAME} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with-private-keyring $<TARGET_FILE:${T_NAME}>)
    set(env "QT_QPA_PLATFORM=offscreen" "QT_QUICK_CONTROLS_STYLE=Material")
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(env "QT_QPA_PLATFORM=offscreen" "QT_QUICK_CONTROLS_STYLE=Material")
  endif()
  if(T_DEVSERVER)
    add_dependencies(${T_NAME} korvi-devserver)
    target_link_libraries(${T_NAME} PRIVATE devserver_fixture)
    list(APPEND env "KORVI_DEVSERVER=$<TARGET_FILE:korvi-devserver>")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT}
                       LABELS "${T_LABELS}")
endfunction()

# Adds every folder under the current source directory that holds headers to the
# target's include path (QML type registration includes headers by file name).
function(korvi_include_header_dirs target)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(header IN LISTS headers)
    get_filename_component(dir ${header} DIRECTORY)
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  target_include_directories(${target} PUBLIC ${dirs})
endfunction()

# A static library that is also a QML module: every .cpp/.h, .qml and assets/* file under
# the current source directory joins it, under qrc:/qt/qml/<uri as path>/.
function(korvi_qml_module target uri)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp *.h)
  file(GLOB_RECURSE qml RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS *.qml)
  file(GLOB_RECURSE assets RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS assets/*)
  string(REPLACE "." "/" uri_path ${uri})
  # A QML file that starts with "pragma Singleton" is registered as one.
  foreach(file IN LISTS qml)
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${file} pragma REGEX "^pragma Singleton" LIMIT_COUNT 1)
    if(pragma)
      set_source_files_properties(${file} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
  endforeach()
  qt_add_library(${target} STATIC)
  qt_add_qml_module(${target}
    URI ${uri}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${uri_path}
    SOURCES ${sources}
    QML_FILES ${qml}
    RESOURCES ${assets}
  )
  korvi_include_header_dirs(${target})
  korvi_warnings(${target})
endfunction()

# A window benchmark `bench_<name>` built from `source` on bench/support's bench_window,
# and its run target `run_<name>_bench` under Xvfb on the devserver.
function(korvi_window_bench name source)
  add_executable(bench_${name} ${source})
  target_link_libraries(bench_${name} PRIVATE bench_window)
  korvi_warnings(bench_${name})
  add_custom_target(run_${name}_bench
    COMMAND ${CMAKE_COMMAND} -E env KORVI_DEVSERVER=$<TARGET_FILE:korvi-devserver> QT_QPA_PLATFORM=xcb
            xvfb-run -a -s "-screen 0 1280x900x24" $<TARGET_FILE:bench_${name}>
    DEPENDS bench_${name} korvi-devserver
    USES_TERMINAL)
endfunction()
