# The Windows zip (CPack): the seven programs, each one self-contained .exe,
# and a short README. Included by the top CMakeLists.txt after the programs.
#
#   cpack --config BUILD/CPackConfig.cmake   BUILD/kestrel-VERSION-win64.zip

# The version is the one the changelog names last, as for the Debian package.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/changelog" kestrel_changelog_head LIMIT_COUNT 1)
string(REGEX REPLACE "^kestrel \\(([^)]+)\\).*" "\\1" KESTREL_VERSION "${kestrel_changelog_head}")

install(TARGETS ${KESTREL_PARTICLE_PROGRAMS} ${KESTREL_WAVES_PROGRAMS} RUNTIME DESTINATION .)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/windows/README.txt" DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VERSION "${KESTREL_VERSION}")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
# One folder kestrel-VERSION-win64 inside the zip, so unpacking it makes no mess.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
include(CPack)
