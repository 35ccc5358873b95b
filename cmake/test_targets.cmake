# The kinds of test target, one helper each, callable from any folder: paths are the caller's.
include(GoogleTest)

# add_gtest_executable(<target> SOURCES <file>... [LIBRARIES <library>...] [TIMEOUT <seconds>]
#                      [LAUNCHER <command>...] [PROPERTIES <property> <value>...])
# A GoogleTest executable over gtest_main. Each case becomes a test of its own, found by running the
# executable (at test time in a cross build, through Wine); with LAUNCHER the executable instead
# runs as one test named <target>, whole, inside that command (an environment its cases share,
# such as a private keyring). Every test has a timeout, 120 s unless TIMEOUT says otherwise, so
# that a hung case fails instead of holding up the run. PROPERTIES are set on every test.
#
# In a cross build, where starting the emulator (Wine) costs more than most cases take, the
# executable runs once, whole, as the test <target> (scripts/gtest-run-once record), and each case
# is a test that reports its result from that run's record without starting anything; TIMEOUT
# then bounds the whole run.
function(add_gtest_executable target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "SOURCES;LIBRARIES;LAUNCHER;PROPERTIES")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "add_gtest_executable(${target}): no SOURCES")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
  if(arg_LAUNCHER)
    add_test(NAME ${target} COMMAND ${arg_LAUNCHER} $<TARGET_FILE:${target}>)
    set_tests_properties(${target} PROPERTIES TIMEOUT ${arg_TIMEOUT} ${arg_PROPERTIES})
  elseif(CMAKE_CROSSCOMPILING_EMULATOR)
    set(run_once "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/gtest-run-once")
    set(record "${CMAKE_CURRENT_BINARY_DIR}/${target}.results.xml")
    add_test(NAME ${target}
             COMMAND "${run_once}" record "${record}" ${CMAKE_CROSSCOMPILING_EMULATOR}
                     -- $<TARGET_FILE:${target}>)
    set_tests_properties(${target} PROPERTIES FIXTURES_SETUP ${target} TIMEOUT ${arg_TIMEOUT}
                                              ${arg_PROPERTIES})
    # Discovery runs the executable through this emulator to list the cases; each case's test
    # then asks it for its result.
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
      "${run_once};replay;${record};${CMAKE_CROSSCOMPILING_EMULATOR};--")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                         PROPERTIES FIXTURES_REQUIRED ${target} ${arg_PROPERTIES})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${arg_TIMEOUT} ${arg_PROPERTIES})
  endif()
endfunction()

# add_wine_test(NAME <name> COMMAND <program> [<argument>...] [TIMEOUT <seconds>] [LANE <lane>])
# A test of the Windows build that runs under Wine, 120 s unless TIMEOUT says otherwise. Only in a
# build made with cmake/toolchain-mingw64.cmake. Without LANE it runs in the test run's Wine
# session (scripts/with-wine: a private prefix and X display), beside the other tests there. With
# LANE it runs in a session of its own, over the lane's prefix (wine-prefix-<lane> in the build
# folder, made on first use) and a display of its own, one test of a lane at a time: for tests
# that need a window system to themselves, such as starts of the application, two of which in one
# session would hand over to each other as one instance.
function(add_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT;LANE" "COMMAND")
  if(NOT ORVANE_WITH_WINE)
    message(FATAL_ERROR "add_wine_test(${arg_NAME}): not a Windows cross build")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  set(prefix "${ORVANE_WINE_PREFIX}")
  if(arg_LANE)
    set(prefix "${ORVANE_WINE_PREFIX}-${arg_LANE}")
  endif()
  add_test(NAME ${arg_NAME} COMMAND "${ORVANE_WITH_WINE}" "${prefix}" ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  if(arg_LANE)
    set_tests_properties(${arg_NAME} PROPERTIES RESOURCE_LOCK wine_lane_${arg_LANE})
  endif()
endfunction()
