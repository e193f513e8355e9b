# The parts of a mingw-w64 cross build that both Windows targets share; the
# target's toolchain file sets CMAKE_SYSTEM_PROCESSOR and VURN_MINGW_TRIPLET
# and includes this one.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${VURN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VURN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${VURN_MINGW_TRIPLET}-windres)

# Where scripts/bootstrap put libcrypto (VURN_DEPS moves it, for both).
if(DEFINED ENV{VURN_DEPS})
  set(VURN_DEPS_ROOT $ENV{VURN_DEPS})
else()
  set(VURN_DEPS_ROOT /opt/vurn-deps)
endif()
set(VURN_OPENSSL_ROOT ${VURN_DEPS_ROOT}/openssl-${VURN_MINGW_TRIPLET})

set(CMAKE_FIND_ROOT_PATH /usr/${VURN_MINGW_TRIPLET} ${VURN_OPENSSL_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
