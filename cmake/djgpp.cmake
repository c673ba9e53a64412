# The DOS build: DJGPP's GCC (scripts/dos-toolchain.sh builds it once per
# machine and prints its prefix), given as -DMOXPEEK_DJGPP=PREFIX beside
# -DCMAKE_TOOLCHAIN_FILE=cmake/djgpp.cmake. Its programs are 32-bit DOS
# executables that need a DPMI host (CWSDPMI.EXE) and run in DOSBox.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MOXPEEK_DJGPP)
if(NOT MOXPEEK_DJGPP)
  message(FATAL_ERROR "MOXPEEK_DJGPP must name the DOS toolchain's prefix (scripts/dos-toolchain.sh prints it)")
endif()
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(MOXPEEK_DOS ON)
set(CMAKE_C_COMPILER ${MOXPEEK_DJGPP}/bin/i386-pc-msdosdjgpp-gcc)
set(CMAKE_CXX_COMPILER ${MOXPEEK_DJGPP}/bin/i386-pc-msdosdjgpp-g++)
set(CMAKE_AR /usr/bin/i386-pc-msdosdjgpp-ar)
set(CMAKE_RANLIB /usr/bin/i386-pc-msdosdjgpp-ranlib)
set(CMAKE_FIND_ROOT_PATH ${MOXPEEK_DJGPP}/i386-pc-msdosdjgpp)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
