# Platform-free sources of the desktop host, shared by the native and the Windows build.
set(KORVANE_DESKTOP_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/src/text/utf8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/startup/process_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/startup/startup_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/startup/startup_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/startup/webview_runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/startup/local_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stack/environment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stack/setup_token.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stack/json_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stack/runtime_manifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stack/service_ready.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stack/launched_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stack/packaged_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stack/dev_stack.cpp)
