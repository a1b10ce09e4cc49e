# The Windows zip (CPack): the seven programs, each one self-contained .exe,
# a short README and the licences: the project's, and those of Coin and
# SoWin, which every program links statically. Included by the top
# CMakeLists.txt after the programs.
#
#   cpack --config BUILD/CPackConfig.cmake   BUILD/kestrel-VERSION-win64.zip

# The version is the one the changelog names last, as for the Debian package.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/changelog" kestrel_changelog_head LIMIT_COUNT 1)
string(REGEX REPLACE "^kestrel \\(([^)]+)\\).*" "\\1" KESTREL_VERSION "${kestrel_changelog_head}")

install(TARGETS ${KESTREL_PARTICLE_PROGRAMS} ${KESTREL_WAVES_PROGRAMS} RUNTIME DESTINATION .)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/windows/README.txt" DESTINATION .)
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" RENAME LICENSE.txt DESTINATION .)
# From the unpacked sources, which scripts/windows.sh installs into Coin's
# and SoWin's prefix; for a Coin or SoWin of your own, name its COPYING.
foreach(library Coin SoWin)
  string(TOUPPER ${library} upper)
  find_file(KESTREL_${upper}_LICENSE COPYING PATHS ${CMAKE_PREFIX_PATH} PATH_SUFFIXES share/licenses/${library}
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
            DOC "${library}'s licence text (its COPYING), for the zip")
  if(NOT KESTREL_${upper}_LICENSE)
    message(FATAL_ERROR "No licence text of ${library} for the zip: set KESTREL_${upper}_LICENSE to its COPYING")
  endif()
  install(FILES "${KESTREL_${upper}_LICENSE}" RENAME LICENSE-${library}.txt DESTINATION .)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VERSION "${KESTREL_VERSION}")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
# One folder kestrel-VERSION-win64 inside the zip, so unpacking it makes no mess.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
include(CPack)
