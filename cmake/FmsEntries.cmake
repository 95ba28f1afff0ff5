# The vendor stack's entry list as the build sees it. include/fms_entries.h is the one list of
# the stack's entries; a stack library exports exactly those names through a version script
# written from it here, so the list and the exports cannot drift apart.

set(FMS_ENTRY_LIST ${PROJECT_SOURCE_DIR}/include/fms_entries.h)

# The entry names in list order: every line that starts with "FMS_ENTRY(" names its entry
# second.
function(fms_entry_names out)
  file(STRINGS ${FMS_ENTRY_LIST} rows REGEX "^FMS_ENTRY\\(")
  set(names)
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^FMS_ENTRY\\([^,]+, *(FM_[A-Za-z0-9_]+) *,")
      message(FATAL_ERROR "${FMS_ENTRY_LIST}: cannot read the entry name of: ${row}")
    endif()
    list(APPEND names ${CMAKE_MATCH_1})
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${FMS_ENTRY_LIST}: no entries found")
  endif()
  # A changed list configures the build again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FMS_ENTRY_LIST})
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Writes a version script to path that exports the listed entries and hides everything else.
# The file is rewritten only when the list changed.
function(fms_write_export_map path)
  fms_entry_names(names)
  list(JOIN names ";\n    " globals)
  set(script "/* Written by the build from include/fms_entries.h. */\n")
  string(APPEND script "{\n  global:\n    ${globals};\n  local: *;\n};\n")
  file(CONFIGURE OUTPUT ${path} CONTENT "${script}")
endfunction()
