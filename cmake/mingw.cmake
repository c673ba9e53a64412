# Windows builds with Debian's mingw-w64 cross compilers (the posix thread
# model, which std::thread and GoogleTest need): -DMOXPEEK_WINDOWS=win64 or
# win32 beside -DCMAKE_TOOLCHAIN_FILE=cmake/mingw.cmake. Programs built for
# Windows (the tests) run under wine.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MOXPEEK_WINDOWS)
if(MOXPEEK_WINDOWS STREQUAL "win64")
  set(triple x86_64-w64-mingw32)
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
elseif(MOXPEEK_WINDOWS STREQUAL "win32")
  set(triple i686-w64-mingw32)
  set(CMAKE_SYSTEM_PROCESSOR x86)
else()
  message(FATAL_ERROR "MOXPEEK_WINDOWS must be win64 or win32, not '${MOXPEEK_WINDOWS}'")
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every executable carries its runtime: moxpeek.exe runs with no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# What runs a test under wine (scripts/wine.sh, the loader of the build's
# width in WINELOADER: scripts/packages.sh, use_wine).
if(MOXPEEK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MOXPEEK_WINE})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()
