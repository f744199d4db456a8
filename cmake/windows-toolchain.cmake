# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, which std::thread and std::mutex need). ZO_WINDOWS_PREFIX
# names the folder of the cross-built libraries (tools/windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(ZO_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZO_WINDOWS_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${ZO_WINDOWS_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZO_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests and tools built here run under Wine.
find_program(ZO_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(ZO_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZO_WINE64})
endif()
