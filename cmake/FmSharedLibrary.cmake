# The project's shared libraries, built one way:
#
#   fm_add_shared_library(<name>
#     SOURCES <file>...
#     [BUILD_DEFINE <macro>]      defined while the library's own sources build (its header's
#                                 export macro then exports rather than imports)
#     [VERSION_SCRIPT <map>]      the exported symbols; everything else stays local
#     [PUBLIC_LIBS <lib>...]      what a client of the library links as well
#     [PRIVATE_LIBS <lib>...]     what the library itself needs
#     [CORE])                     also a static <name>_core of the same objects
#
# The sources compile once into <name>_objects, which sees the library's own folder and the
# public headers. The shared library carries the SONAME lib<name>.so.1, hidden visibility (the
# project default), --no-undefined where the build allows it, and the run path $ORIGIN, so that
# an installed library finds the others beside it. <name>_core links the same objects for unit
# tests that reach the internals. install(TARGETS) puts the library into the lib directory and
# into the export set fmradio_handset_targets; a client sees include/ only.
include_guard(GLOBAL)
include(GNUInstallDirs)

function(fm_add_shared_library name)
  cmake_parse_arguments(L "CORE" "VERSION_SCRIPT;BUILD_DEFINE" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "fm_add_shared_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()

  add_library(${name}_objects OBJECT ${L_SOURCES})
  target_include_directories(${name}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                             ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name}_objects PUBLIC ${L_PUBLIC_LIBS} ${L_PRIVATE_LIBS})
  if(L_BUILD_DEFINE)
    target_compile_definitions(${name}_objects PRIVATE ${L_BUILD_DEFINE})
  endif()

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  add_library(fmradio::${name} ALIAS ${name})
  target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  target_link_options(${name} PRIVATE ${FM_NO_UNDEFINED})
  if(WIN32)
    # A DLL exports what its headers mark __declspec(dllexport), by plain names (the C
    # functions are cdecl); the version scripts are ELF's and do not apply.
    set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "")
  else()
    set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1
                          BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
    target_link_options(${name} PRIVATE -Wl,--enable-new-dtags)
  endif()
  if(L_VERSION_SCRIPT AND NOT WIN32)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${L_VERSION_SCRIPT})
    target_link_options(${name} PRIVATE -Wl,--version-script=${L_VERSION_SCRIPT})
  endif()

  if(L_CORE)
    add_library(${name}_core STATIC $<TARGET_OBJECTS:${name}_objects>)
    target_include_directories(${name}_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                               ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${name}_core PUBLIC ${L_PUBLIC_LIBS} ${L_PRIVATE_LIBS})
    if(WIN32 AND L_BUILD_DEFINE)
      # A program that links the objects themselves calls them directly, not through a DLL's
      # import table.
      target_compile_definitions(${name}_core INTERFACE ${L_BUILD_DEFINE})
    endif()
  endif()

  install(TARGETS ${name} EXPORT fmradio_handset_targets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                  NAMELINK_COMPONENT development
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endfunction()
