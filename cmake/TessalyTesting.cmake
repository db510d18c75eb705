include(GoogleTest)
find_package(GTest REQUIRED)

# tessaly_add_test(<name> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest executable and registers each of its tests with CTest, so
# `ctest -R <Suite.Case>` runs a single case.
function(tessaly_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tessaly_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  tessaly_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
