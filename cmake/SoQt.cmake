# SoQt, built for Qt 5 or for Qt 6: the window layer builds against either.
# KESTREL_QT (5 or 6) picks one where both are installed (Debian's two -dev
# packages conflict, so the second is a build of one's own, under a prefix
# CMake searches); empty takes Qt 5's where there is one, else Qt 6's.
# Gives SoQt::SoQt to the whole tree, and KESTREL_QT_VERSION: the Qt the SoQt
# found was built for.
set(KESTREL_QT "" CACHE STRING "Build against SoQt for Qt 5 or Qt 6 (5, 6, or empty: Qt 5's where installed)")
if(NOT KESTREL_QT MATCHES "^[56]?$")
  message(FATAL_ERROR "KESTREL_QT is '${KESTREL_QT}': 5, 6, or empty")
endif()

# The Qt that the SoQt whose package configuration is in dir links: 5, 6,
# or empty when neither. Read from its exported target, as SoQt 1.6.0 and
# 1.6.3 write it alike (1.6.3's configuration names both Qts' modules
# whichever it was built for).
function(kestrel_soqt_config_qt dir result)
  set(qt "")
  if(EXISTS "${dir}/soqt-export.cmake")
    file(STRINGS "${dir}/soqt-export.cmake" lines REGEX "INTERFACE_LINK_LIBRARIES")
    if(lines MATCHES "Qt([56])::")
      set(qt ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${result} "${qt}" PARENT_SCOPE)
endfunction()

# Every SoQt package configuration where find_package would look for one.
set(kestrel_soqt_configs "")
set(kestrel_prefixes ${CMAKE_PREFIX_PATH})
if(NOT DEFINED CMAKE_FIND_USE_CMAKE_SYSTEM_PATH OR CMAKE_FIND_USE_CMAKE_SYSTEM_PATH)
  list(APPEND kestrel_prefixes ${CMAKE_SYSTEM_PREFIX_PATH})
endif()
foreach(prefix IN LISTS kestrel_prefixes)
  foreach(libdir lib/${CMAKE_LIBRARY_ARCHITECTURE} lib lib64 share)
    file(GLOB found "${prefix}/${libdir}/cmake/SoQt*/soqt-config.cmake")
    list(APPEND kestrel_soqt_configs ${found})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES kestrel_soqt_configs)

set(kestrel_qt_wanted ${KESTREL_QT})
if(NOT kestrel_qt_wanted)
  set(kestrel_qt_wanted 5 6)
endif()
# The configuration already cached stays unless it is for another Qt than
# the one asked for (a build tree reconfigured with the other KESTREL_QT).
set(kestrel_soqt_cached "")
if(SoQt_DIR)
  kestrel_soqt_config_qt("${SoQt_DIR}" kestrel_soqt_cached)
endif()
if(NOT kestrel_soqt_cached IN_LIST kestrel_qt_wanted)
  set(kestrel_soqt_chosen "")
  foreach(qt IN LISTS kestrel_qt_wanted)
    foreach(config IN LISTS kestrel_soqt_configs)
      get_filename_component(dir "${config}" DIRECTORY)
      kestrel_soqt_config_qt("${dir}" config_qt)
      if(config_qt STREQUAL qt AND NOT kestrel_soqt_chosen)
        set(kestrel_soqt_chosen "${dir}")
      endif()
    endforeach()
  endforeach()
  if(kestrel_soqt_chosen)
    set(SoQt_DIR "${kestrel_soqt_chosen}" CACHE PATH "The directory holding SoQt's package configuration" FORCE)
  endif()
endif()

find_package(SoQt CONFIG REQUIRED)
get_target_property(kestrel_soqt_links SoQt::SoQt INTERFACE_LINK_LIBRARIES)
if(kestrel_soqt_links MATCHES "Qt([56])::")
  set(KESTREL_QT_VERSION ${CMAKE_MATCH_1})
else()
  message(FATAL_ERROR "SoQt ${SoQt_VERSION} (${SoQt_DIR}) links neither Qt 5 nor Qt 6: ${kestrel_soqt_links}")
endif()
if(KESTREL_QT AND NOT KESTREL_QT STREQUAL KESTREL_QT_VERSION)
  message(FATAL_ERROR "KESTREL_QT=${KESTREL_QT}, but the only SoQt found (${SoQt_DIR}) is built for "
                      "Qt ${KESTREL_QT_VERSION}: install SoQt for Qt ${KESTREL_QT} "
                      "(KESTREL_QT=${KESTREL_QT} scripts/deps.sh), or point SoQt_DIR at its configuration")
endif()
message(STATUS "SoQt ${SoQt_VERSION} for Qt ${KESTREL_QT_VERSION} (${SoQt_DIR})")
