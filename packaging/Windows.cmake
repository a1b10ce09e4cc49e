# The Windows zip (CPack): the seven programs, each one self-contained .exe
# with its family's icon and a version resource, a short README and the
# licences: the project's, and those of what every program links
# statically: Coin, the Expat that Coin carries, SoWin and mingw-w64's
# winpthreads. Included by the top CMakeLists.txt after the programs.
#
#   cpack --config BUILD/CPackConfig.cmake   BUILD/kestrel-VERSION-win64.zip

# The version is the one the changelog names last, as for the Debian package.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/changelog" kestrel_changelog_head LIMIT_COUNT 1)
string(REGEX REPLACE "^kestrel \\(([^)]+)\\).*" "\\1" KESTREL_VERSION "${kestrel_changelog_head}")

set(kestrel_packaging "${CMAKE_CURRENT_LIST_DIR}")
set(kestrel_staged "${CMAKE_BINARY_DIR}/packaging")

# A text file for the zip as SOURCE with CR LF line ends, which Notepad
# before Windows 10 1809 needs to show more than one line; installed as NAME.
function(kestrel_install_text source name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  file(READ "${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${kestrel_staged}/zip/${name}" "${text}")
  install(FILES "${kestrel_staged}/zip/${name}" DESTINATION .)
endfunction()

install(TARGETS ${KESTREL_PARTICLE_PROGRAMS} ${KESTREL_WAVES_PROGRAMS} RUNTIME DESTINATION .)
kestrel_install_text("${kestrel_packaging}/windows/README.txt" README.txt)
kestrel_install_text("${PROJECT_SOURCE_DIR}/LICENSE" LICENSE.txt)
# From the unpacked sources, which scripts/windows.sh installs into Coin's
# and SoWin's prefix (Expat's is Coin's src/xml/expat/COPYING); for a Coin
# or SoWin of your own, name its COPYING.
foreach(library Coin Expat SoWin)
  string(TOUPPER ${library} upper)
  find_file(KESTREL_${upper}_LICENSE COPYING PATHS ${CMAKE_PREFIX_PATH} PATH_SUFFIXES share/licenses/${library}
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
            DOC "${library}'s licence text (its COPYING), for the zip")
  if(NOT KESTREL_${upper}_LICENSE)
    message(FATAL_ERROR "No licence text of ${library} for the zip: set KESTREL_${upper}_LICENSE to its COPYING")
  endif()
  kestrel_install_text("${KESTREL_${upper}_LICENSE}" LICENSE-${library}.txt)
endforeach()

# winpthreads' licence is the notice at the head of its pthread.h (the MIT
# licence of the mingw-w64 project and the BSD licence of the Lockless code
# it derives from), taken from the header this compiler includes.
find_file(KESTREL_WINPTHREADS_HEADER pthread.h PATHS ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH DOC "winpthreads' pthread.h, whose head is its licence")
if(KESTREL_WINPTHREADS_HEADER)
  file(READ "${KESTREL_WINPTHREADS_HEADER}" kestrel_header)
  string(FIND "${kestrel_header}" "\n#" kestrel_code)
  string(SUBSTRING "${kestrel_header}" 0 ${kestrel_code} kestrel_notice)
endif()
if(NOT kestrel_notice MATCHES "Copyright \\(c\\) [-0-9]+ mingw-w64 project.*Lockless Inc")
  message(FATAL_ERROR "No licence of winpthreads at the head of ${KESTREL_WINPTHREADS_HEADER} "
                      "(KESTREL_WINPTHREADS_HEADER): its pthread.h")
endif()
# Without the comment's marks.
string(REGEX REPLACE "(^|\n)[ \t]*/\\*[ \t]*\n" "\\1" kestrel_notice "${kestrel_notice}")
string(REGEX REPLACE "\n[ \t]*\\*/[ \t]*(\n|$)" "\n" kestrel_notice "${kestrel_notice}")
string(REGEX REPLACE "\n \\* ?" "\n" kestrel_notice "${kestrel_notice}")
file(WRITE "${kestrel_staged}/winpthreads-COPYING"
     "mingw-w64's winpthreads, linked into every program; its licence, from the head of its pthread.h:\n\n"
     "${kestrel_notice}")
kestrel_install_text("${kestrel_staged}/winpthreads-COPYING" LICENSE-winpthreads.txt)

# Each program's icon (its family's, every size of packaging/icons/<icon>;
# the largest kept as PNG, as Windows reads it from Vista on) and version
# resource.
find_program(KESTREL_ICOTOOL icotool DOC "icoutils' icotool, which makes the programs' icons")
if(NOT KESTREL_ICOTOOL)
  message(FATAL_ERROR "No icotool for the programs' icons: install icoutils (scripts/deps.sh windows)")
endif()
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" kestrel_copyright REGEX "^Copyright" LIMIT_COUNT 1)
set(copyright "${kestrel_copyright}. BSD 3-Clause licence: LICENSE.txt")
string(REGEX MATCHALL "[0-9]+" version_numbers "${KESTREL_VERSION}")
list(APPEND version_numbers 0 0 0)
list(SUBLIST version_numbers 0 4 version_numbers)
list(JOIN version_numbers , version_numbers)
foreach(family particles waves)
  set(icon ${KESTREL_ICON_${family}})
  file(GLOB pngs "${kestrel_packaging}/icons/${icon}/*x*.png")
  list(FILTER pngs EXCLUDE REGEX "/256x256\\.png$")
  set(largest "${kestrel_packaging}/icons/${icon}/256x256.png")
  set(ico_${family} "${kestrel_staged}/${icon}.ico")
  add_custom_command(OUTPUT "${ico_${family}}"
    COMMAND "${KESTREL_ICOTOOL}" -c -o "${ico_${family}}" ${pngs} -r "${largest}"
    DEPENDS ${pngs} "${largest}"
    COMMENT "The icon of the ${family}: ${icon}.ico" VERBATIM)
endforeach()
foreach(program IN LISTS KESTREL_PROGRAMS)
  set(family ${KESTREL_FAMILY_${program}})
  set(icon_file "${ico_${family}}")
  set(description "${KESTREL_DESCRIPTION_${family}}: ${KESTREL_SUMMARY_${program}}")
  # A quote inside a resource string is written twice.
  string(REPLACE "\"" "\"\"" description "${description}")
  configure_file("${kestrel_packaging}/windows/program.rc.in" "${kestrel_staged}/${program}.rc" @ONLY)
  set_source_files_properties("${kestrel_staged}/${program}.rc" PROPERTIES OBJECT_DEPENDS "${icon_file}")
  target_sources(${program} PRIVATE "${kestrel_staged}/${program}.rc" "${icon_file}")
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
