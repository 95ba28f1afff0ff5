# Debian's installed GoogleTest for native builds; its source tree for builds whose
# architecture the installed binaries do not match (the 32-bit and cross builds).
if(FM_GTEST_FROM_SOURCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(t gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# The folder of real captures beside the project, absent in a user's clone; likewise the RDS
# reference tables that the decoder's tables are checked against.
get_filename_component(FM_CAPTURE_DIR "${CMAKE_SOURCE_DIR}/../shared/rds-captures" ABSOLUTE)
get_filename_component(FM_RDS_REFERENCE_DIR "${CMAKE_SOURCE_DIR}/../shared/rds-reference" ABSOLUTE)

# Where the project's libraries are built: DLLs are run-time files, beside the programs.
if(WIN32)
  set(FM_LIB_DIR "${CMAKE_BINARY_DIR}/bin")
else()
  set(FM_LIB_DIR "${CMAKE_BINARY_DIR}/lib")
endif()

# WIN32_EXCLUDE names tests left out of the Windows build; the caller says why beside it.
function(fm_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;WIN32_EXCLUDE" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE FM_CAPTURE_DIR="${FM_CAPTURE_DIR}"
                                             FM_RDS_REFERENCE_DIR="${FM_RDS_REFERENCE_DIR}"
                                             FM_LIB_DIR="${FM_LIB_DIR}")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under the emulator (Wine) the tests are listed when CTest runs them, not while
    # building, so that the build does not wait for the emulator's start.
    set(filter)
    if(WIN32 AND T_WIN32_EXCLUDE)
      list(JOIN T_WIN32_EXCLUDE ":" excluded)
      set(filter TEST_FILTER "-${excluded}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${filter}
                         PROPERTIES TIMEOUT 300)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
