# Installing the programs as a desktop expects them, and the Debian package
# of them (CPack). Included by the top CMakeLists.txt after the programs.
#
#   cmake --install BUILD                    programs, menu entries, icons, manual pages
#   cpack --config BUILD/CPackConfig.cmake   kestrel_VERSION_ARCH.deb (scripts/package.sh)
#
# Each program gets a menu entry whose Comment is its family's description
# followed by its row's summary (KESTREL_SUMMARY_<program>, read out of the
# build tables); the icon is its family's (kestrel, kestrel_waves): at menu sizes the builds
# of one family look alike, and a new build needs no picture of its own.

include(GNUInstallDirs)

# Icon sizes in pixels, the hicolor folders NxN; scripts/icons.sh reads them.
set(KESTREL_ICON_SIZES 16 32 48 64 128 256)

set(kestrel_packaging "${CMAKE_CURRENT_LIST_DIR}")
set(kestrel_staged "${CMAKE_BINARY_DIR}/packaging")

# The package's version is the one its changelog names last.
file(STRINGS "${kestrel_packaging}/changelog" kestrel_changelog_head LIMIT_COUNT 1)
string(REGEX REPLACE "^kestrel \\(([^)]+)\\).*" "\\1" KESTREL_VERSION "${kestrel_changelog_head}")

# Debian wants manual pages and the changelog gzipped at the highest level
# with no timestamp. Installs FILE.gz into DESTINATION.
set(kestrel_gzipped "")
function(kestrel_install_gzipped file destination)
  get_filename_component(name "${file}" NAME)
  set(gz "${kestrel_staged}/${name}.gz")
  add_custom_command(OUTPUT "${gz}" COMMAND gzip -9nc "${file}" > "${gz}"
                     DEPENDS "${file}" VERBATIM)
  install(FILES "${gz}" DESTINATION "${destination}")
  set(kestrel_gzipped ${kestrel_gzipped} "${gz}" PARENT_SCOPE)
endfunction()

function(kestrel_install_family icon description)
  foreach(n IN LISTS KESTREL_ICON_SIZES)
    set(png "${kestrel_packaging}/icons/${icon}/${n}x${n}.png")
    if(NOT EXISTS "${png}")
      message(FATAL_ERROR "No ${n}x${n} icon for ${icon}: ${png} (scripts/icons.sh makes it)")
    endif()
    install(FILES "${png}" RENAME "${icon}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${n}x${n}/apps")
  endforeach()
  foreach(program IN LISTS ARGN)
    set(summary "${description}: ${KESTREL_SUMMARY_${program}}")
    set(KESTREL_COMMENT_${program} "${summary}" PARENT_SCOPE)
    configure_file("${kestrel_packaging}/program.desktop.in" "${kestrel_staged}/${program}.desktop" @ONLY)
    configure_file("${kestrel_packaging}/program.1.in" "${kestrel_staged}/${program}.1" @ONLY)
    install(TARGETS ${program} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    install(FILES "${kestrel_staged}/${program}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    kestrel_install_gzipped("${kestrel_staged}/${program}.1" "${CMAKE_INSTALL_MANDIR}/man1")
  endforeach()
  set(kestrel_gzipped ${kestrel_gzipped} PARENT_SCOPE)
endfunction()

kestrel_install_family(${KESTREL_ICON_particles} "${KESTREL_DESCRIPTION_particles}" ${KESTREL_PARTICLE_PROGRAMS})
kestrel_install_family(${KESTREL_ICON_waves} "${KESTREL_DESCRIPTION_waves}" ${KESTREL_WAVES_PROGRAMS})

kestrel_install_gzipped("${kestrel_packaging}/changelog" "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${kestrel_packaging}/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
add_custom_target(kestrel_gzipped ALL DEPENDS ${kestrel_gzipped})

set(KESTREL_MAINTAINER "kestrel developers <kestrel@example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VERSION "${KESTREL_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KESTREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive physics demos on the Coin 3D scene graph")
# One line a program, the text of its menu entry's Comment; the extra space
# keeps Debian's tools from filling those lines into one paragraph.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Each program opens an examiner viewer onto a simulation advanced by a\n"
       "timer; the keys p, r and e start and stop it, restart it and exit.\n\n")
foreach(program IN LISTS KESTREL_PARTICLE_PROGRAMS KESTREL_WAVES_PROGRAMS)
  string(APPEND CPACK_PACKAGE_DESCRIPTION " ${program}: ${KESTREL_COMMENT_${program}}\n")
endforeach()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's architecture is the target's: CPack would take the build
# machine's, which is wrong for a cross-build.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Dependencies from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
