# What `cmake --install` adds beside the targets' own rules: the public headers, pkg-config
# files and the CMake package fmradio_handset (imported targets fmradio::fmplatform,
# fmradio::selvor, fmradio::tavrin).
include(CMakePackageConfigHelpers)

install(FILES ${PROJECT_SOURCE_DIR}/include/fm_platform.h ${PROJECT_SOURCE_DIR}/include/selvor.h
              ${PROJECT_SOURCE_DIR}/include/tavrin.h ${PROJECT_SOURCE_DIR}/include/fms_api.h
              ${PROJECT_SOURCE_DIR}/include/fms_entries.h
              ${PROJECT_SOURCE_DIR}/include/tavrin_extended.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

# The .pc files find the prefix from their own place, so that they stay right for any
# `cmake --install --prefix`, DESTDIR or a moved tree; an absolute libdir is taken as it is.
set(FM_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(FM_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(FM_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH FM_PC_UP "/${FM_PC_DIR}" "/")
  string(REGEX REPLACE "/$" "" FM_PC_UP "${FM_PC_UP}")
  set(FM_PC_PREFIX "\${pcfiledir}/${FM_PC_UP}")
  set(FM_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(FM_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(FM_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
foreach(pc fmplatform selvor tavrin)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/pkgconfig/${pc}.pc.in
                 ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc DESTINATION ${FM_PC_DIR}
          COMPONENT development)
endforeach()

set(FM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/fmradio_handset)
install(EXPORT fmradio_handset_targets NAMESPACE fmradio:: DESTINATION ${FM_CMAKE_DIR}
        FILE fmradio_handsetTargets.cmake COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/fmradio_handsetConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/cmake/fmradio_handsetConfig.cmake
                              INSTALL_DESTINATION ${FM_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/fmradio_handsetConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmake/fmradio_handsetConfig.cmake
              ${PROJECT_BINARY_DIR}/cmake/fmradio_handsetConfigVersion.cmake
        DESTINATION ${FM_CMAKE_DIR} COMPONENT development)
