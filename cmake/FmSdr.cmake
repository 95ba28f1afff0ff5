# The software-radio stack and its signal path. They need liquid-dsp (and, for the stack's
# sources and sound, librtlsdr, PortAudio and libsndfile), so they build on Linux hosts where
# those are found: FM_WITH_SDR=AUTO (the default) builds them when liquid-dsp is there, ON
# insists, OFF leaves them out. FM_SDR_ENABLED tells the rest of the build.
set(FM_WITH_SDR AUTO CACHE STRING "Build the software-radio stack: AUTO, ON or OFF")
set_property(CACHE FM_WITH_SDR PROPERTY STRINGS AUTO ON OFF)
set(FM_SDR_ENABLED OFF)
if(NOT WIN32 AND NOT FM_WITH_SDR STREQUAL "OFF")
  find_path(FM_LIQUID_INCLUDE_DIR liquid/liquid.h)
  find_library(FM_LIQUID_LIBRARY liquid)
  if(FM_LIQUID_INCLUDE_DIR AND FM_LIQUID_LIBRARY)
    add_library(liquid::liquid UNKNOWN IMPORTED)
    set_target_properties(liquid::liquid PROPERTIES
      IMPORTED_LOCATION ${FM_LIQUID_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${FM_LIQUID_INCLUDE_DIR})
    set(FM_SDR_ENABLED ON)
  elseif(FM_WITH_SDR STREQUAL "ON")
    message(FATAL_ERROR "FM_WITH_SDR=ON but liquid-dsp (libliquid-dev) was not found")
  endif()
endif()
message(STATUS "Software-radio stack: ${FM_SDR_ENABLED}")
