include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
  # Debian's GoogleTest libraries are for the build machine; the cross build compiles the same
  # release from its sources.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  # Wine's first start sets up its prefix, which takes a while: done once, as part of the build,
  # so that no test or test listing waits for it.
  add_custom_command(
    OUTPUT "${CMAKE_BINARY_DIR}/wine.ready"
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit
    COMMAND ${CMAKE_COMMAND} -E touch "${CMAKE_BINARY_DIR}/wine.ready"
    COMMENT "Preparing the Wine prefix the tests run in")
  add_custom_target(wine_prefix ALL DEPENDS "${CMAKE_BINARY_DIR}/wine.ready")
  set(TESSALY_TEST_DISCOVERY DISCOVERY_MODE PRE_TEST)
else()
  find_package(GTest REQUIRED)
  set(TESSALY_TEST_DISCOVERY)
endif()

# tessaly_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# Builds one GoogleTest executable and registers each of its tests with CTest, so
# `ctest -R <Suite.Case>` runs a single case. Each case may take 120 s, or TIMEOUT.
function(tessaly_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tessaly_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  tessaly_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT} ${TESSALY_TEST_DISCOVERY})
endfunction()
