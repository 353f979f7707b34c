# Test helpers: every test gets a timeout, and widget tests run headless. In the Windows build the
# toolkit-free tests are cross-compiled and run under Wine (CMAKE_CROSSCOMPILING_EMULATOR); the
# widget tests are left to the native build, which has Qt Test.
if(CMAKE_CROSSCOMPILING)
  set(KELVARA_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${KELVARA_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/windows/wine-run.sh ${PROJECT_BINARY_DIR}/wineprefix)
else()
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(STATUS "GoogleTest not found (libgtest-dev): the toolkit-free tests are left out")
  endif()
  include(GoogleTest)
endif()

# A test that starts an X server of its own takes this lock: two servers started at once can pick
# the same display number.
set(KELVARA_X_DISPLAY_LOCK x_display)

# kelvara_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
function(kelvara_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT TARGET GTest::gtest)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    # Under Wine the program runs once as a whole: a start per case would cost more than the cases.
    target_link_options(${name} PRIVATE -static) # runs under Wine with no DLLs beside it
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4") # Wine's start-up, and the first test makes the prefix
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  else()
    # One ctest entry per case, so a failure is named; the cases are listed when ctest starts.
    # Listing waits long: a sanitized program on a busy machine can take seconds to start.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

# kelvara_add_qttest(<name> SOURCES <files...> LIBS <targets...> [XVFB])
# Runs offscreen, or under xvfb-run where a real X server matters.
function(kelvara_add_qttest name)
  if(NOT TARGET Qt6::Test)
    return()
  endif()
  cmake_parse_arguments(ARG "XVFB" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test Qt6::Widgets)
  # A failing function is named in the output (QtTest prints "FAIL!  : Class::function(row)").
  if(ARG_XVFB)
    add_test(NAME ${name}
      COMMAND xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:xcb"
                                            RESOURCE_LOCK ${KELVARA_X_DISPLAY_LOCK})
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
