# The programs come from the build tables in the C++ headers, so a build is
# added by adding its row. Each row names its executable in
# `.program = "..."` and says what the build differs in with
# `.summary = "..."`, right after it.
#
# kestrel_read_builds(<header> <family> <variable>) sets <variable> to the
# header's programs in table order, KESTREL_SUMMARY_<program> to each one's
# summary and KESTREL_FAMILY_<program> to <family>, and has CMake read the
# header again whenever it changes. The programs' entry files check the other
# way round that every row was read here as the compiler reads it
# (shell/BuildTable.h); everything else reads this reading (programs.tsv in
# the build tree), not the headers.
function(kestrel_read_builds header family variable)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} text)
  # Comments may quote the syntax; only the rows count.
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX MATCHALL "\\.(program|summary)[ \t\r\n]*=[ \t\r\n]*\"[^\";]*\"" fields "${text}")
  # A field is one plain string literal: an escape would read here as
  # something else than the compiler reads (shell/BuildTable.h catches a
  # concatenation).
  string(REGEX MATCH "\\.(program|summary)[ \t\r\n]*=[ \t\r\n]*\"[^\";]*\\\\" escaped "${text}")
  if(escaped)
    message(FATAL_ERROR "${header}: ${escaped}...: write a .program or .summary as a plain string, without a backslash")
  endif()

  set(programs "")
  set(program "")
  foreach(field IN LISTS fields)
    string(REGEX MATCH "^\\.([a-z]+)[ \t\r\n]*=[ \t\r\n]*\"(.*)\"$" whole "${field}")
    if(CMAKE_MATCH_1 STREQUAL "program")
      set(program "${CMAKE_MATCH_2}")
      if(program IN_LIST programs)
        message(FATAL_ERROR "${header}: ${program} has two rows")
      endif()
      list(APPEND programs ${program})
      set(KESTREL_FAMILY_${program} ${family} PARENT_SCOPE)
    elseif(NOT program OR DEFINED summary_${program})
      message(FATAL_ERROR "${header}: .summary \"${CMAKE_MATCH_2}\" follows no .program")
    else()
      set(summary_${program} "${CMAKE_MATCH_2}")
      set(KESTREL_SUMMARY_${program} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    endif()
  endforeach()
  foreach(program IN LISTS programs)
    if(NOT DEFINED summary_${program} OR summary_${program} STREQUAL "")
      message(FATAL_ERROR "${header}: the row of ${program} has no .summary (or an empty one) after its .program")
    endif()
  endforeach()
  if(NOT programs)
    message(FATAL_ERROR "${header}: no row with a .program = \"...\"")
  endif()
  set(${variable} ${programs} PARENT_SCOPE)
endfunction()
