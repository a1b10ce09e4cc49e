# Cross-compiling for 64-bit ARM Linux with Debian's cross g++, against the
# arm64 libraries of a Debian tree with arm64 multiarch (scripts/arm64.sh
# makes one); the tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Multiarch: the arm64 libraries and CMake packages under
# /usr/lib/aarch64-linux-gnu, the headers shared in /usr/include.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# -L /: the arm64 loader and libraries from the tree's own multiarch paths.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /)

# The native tools (moc, uic, rcc, python3) are the machine's own.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
