# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX thread model, so std::thread and std::mutex
# work). Everything is linked statically: the programs need no compiler DLLs beside them, under Wine or on a
# Windows machine. Tests run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_qv_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_qv_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_qv_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_qv_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_qv_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(QV_WINE wine)
if(QV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QV_WINE})
endif()
