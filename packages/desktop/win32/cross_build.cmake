# The Windows backend is cross-compiled with Debian's mingw-w64 as part of every build,
# so a change that breaks it fails `make build` here rather than on a Windows machine.
include(ExternalProject)
find_program(KORVANE_MINGW_CXX x86_64-w64-mingw32-g++-posix REQUIRED)
ExternalProject_Add(korvane-desktop-win32
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
  BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/win32
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=Release
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD OFF)
