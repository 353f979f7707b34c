# Test helpers: every test gets a timeout, and widget tests run headless. In the Windows build the
# toolkit-free tests are cross-compiled and run under Wine (CMAKE_CROSSCOMPILING_EMULATOR), and so
# are the widget tests, with Qt for Windows' own Qt Test.
if(CMAKE_CROSSCOMPILING)
  set(KELVARA_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${KELVARA_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set_target_properties(gtest gtest_main PROPERTIES AUTOMOC OFF)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/windows/wine-run.sh ${PROJECT_BINARY_DIR}/wineprefix)
  # Where the window tests find Qt's DLLs and the compiler's runtime under Wine.
  set(wine_dll_dirs ${KELVARA_QT_WINDOWS_PREFIX}/bin)
  foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(path ${path} DIRECTORY)
    get_filename_component(path ${path} ABSOLUTE)
    list(APPEND wine_dll_dirs ${path})
  endforeach()
  list(JOIN wine_dll_dirs ":" KELVARA_WINE_DLL_DIRS)
else()
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(STATUS "GoogleTest not found (libgtest-dev): the toolkit-free tests are left out")
  endif()
  include(GoogleTest)
endif()

# Screen-reader tests exit 77 where their bus or tools cannot start: skipped on a machine set up by
# hand, failed where the bootstrap has installed everything they need (KELVARA_REQUIRE_TEST_TOOLS).
function(kelvara_skip_without_tools)
  if(NOT KELVARA_REQUIRE_TEST_TOOLS)
    set_tests_properties(${ARGN} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

# The sanitizer build's options for every program of it that runs with a real display, in tests and
# in the random run: the X11 and Wayland platforms keep objects until exit, which LeakSanitizer reports. A
# suppression is matched against the allocation's stack, which the fast unwinder cuts short in Qt's
# libraries (built without frame pointers); an undefined-behaviour report names its stack. Other
# builds ignore them. Scripts that start the program themselves read them from sanitizer-options in
# the build folder.
set(KELVARA_SANITIZER_OPTIONS
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp
    ASAN_OPTIONS=fast_unwind_on_malloc=0
    UBSAN_OPTIONS=print_stacktrace=1)
list(JOIN KELVARA_SANITIZER_OPTIONS "\n" options)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/sanitizer-options CONTENT "${options}\n")

# The sanitizer options as ENVIRONMENT_MODIFICATION entries, appended to what the environment has.
function(kelvara_sanitizer_environment out)
  set(entries "")
  foreach(option ${KELVARA_SANITIZER_OPTIONS})
    string(REGEX REPLACE "^([A-Z_]+)=" "\\1=path_list_append:" entry "${option}")
    list(APPEND entries "${entry}")
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# A test's own code needs no optimising, and compiles far faster at -O1 than at the release -O3;
# what it tests is built in its own libraries, as the program ships it.
function(kelvara_test_code_at_o1 target)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# The window tests of a folder share one precompiled header of Qt's widget and test headers: one
# per folder, because Qt Test's compile definitions name the folder.
function(kelvara_share_qttest_pch target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "kelvara_qttest_pch_${folder}" donor)
  if(NOT TARGET ${donor})
    kelvara_add_pch_donor(${donor} LIBS Qt6::Test Qt6::Widgets
                          HEADERS <QTest> <QSignalSpy> <QApplication> <QPushButton> <QLabel>)
    kelvara_test_code_at_o1(${donor})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
  # Each test includes its own moc output, which leaves the target's moc compilation empty: the
  # header would only cost there.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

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
  # No Qt objects of their own: Qt's code generators would only scan them.
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  kelvara_test_code_at_o1(${name})
  # GoogleTest's header is most of a core test file's compile. Qt asks the code that uses it for
  # -fPIC, and GCC refuses a precompiled header made with other code generation: every core test
  # and the header are made with it, whether the test uses Qt or not.
  if(NOT TARGET kelvara_gtest_pch)
    kelvara_add_pch_donor(kelvara_gtest_pch LIBS GTest::gtest HEADERS <gtest/gtest.h>)
    kelvara_test_code_at_o1(kelvara_gtest_pch)
    if(NOT WIN32)
      target_compile_options(kelvara_gtest_pch PRIVATE -fPIC)
    endif()
  endif()
  target_precompile_headers(${name} REUSE_FROM kelvara_gtest_pch)
  if(NOT WIN32)
    target_compile_options(${name} PRIVATE -fPIC)
  endif()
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

# kelvara_add_qttest(<name> SOURCES <files...> LIBS <targets...> [XVFB] [AT_150_PERCENT]
#                    [WAYLAND <percents...>] [ONLY_WAYLAND] [WRAPPER <script>] [NOT_ON_WINDOWS <reason>])
# Runs offscreen, or on a private X server where a real one matters. The Windows build builds it too
# and runs it under Wine, with Qt's windows platform, on a private X server, unless NOT_ON_WINDOWS
# gives the reason it cannot hold there. AT_150_PERCENT runs it on a screen scaled as a user scales
# it: Windows' 144 dpi, or Qt's scale factor 1.5 on an X server. WRAPPER names a script that runs
# the test's command (with Wine in front of it where there is one). WAYLAND runs it once more at
# each scale (in percent) as a native Wayland client of a headless compositor (<name>_wayland_<percent>, Linux
# only; scripts/with-sway.sh), ONLY_WAYLAND there alone (<name>_<percent>).
function(kelvara_add_qttest name)
  cmake_parse_arguments(ARG "XVFB;AT_150_PERCENT;ONLY_WAYLAND" "TIMEOUT;WRAPPER;NOT_ON_WINDOWS" "SOURCES;LIBS;WAYLAND"
                        ${ARGN})
  if(NOT TARGET Qt6::Test OR (CMAKE_CROSSCOMPILING AND ARG_NOT_ON_WINDOWS))
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # A window test reads the program's widgets as the program does only with their accessible
  # interfaces installed, which Qt's plain QTEST_MAIN leaves out.
  foreach(source ${ARG_SOURCES})
    file(STRINGS ${source} plain REGEX "^QTEST_MAIN\\(")
    if(plain)
      message(FATAL_ERROR "${source}: end it with KELVARA_QTEST_MAIN (tests/support/qtestmain.h), not QTEST_MAIN")
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test Qt6::Widgets)
  kelvara_test_code_at_o1(${name})
  kelvara_share_qttest_pch(${name})
  # A failing function is named in the output (QtTest prints "FAIL!  : Class::function(row)").
  set(environment "")
  if(ARG_AT_150_PERCENT)
    set(ARG_XVFB ON)
    list(APPEND environment "KELVARA_XVFB_SIZE=set:1920x1200") # room for the window at 150 %
  endif()
  if(CMAKE_CROSSCOMPILING)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3") # Wine's start-up
    # In a prefix of their own, one at a time: the Wine server keeps its desktop on the display of
    # the test that started it, so each test ends it with its own display.
    set(prefix ${PROJECT_BINARY_DIR}/wineprefix-windows)
    if(ARG_AT_150_PERCENT)
      string(APPEND prefix -144dpi)
      list(APPEND environment "KELVARA_WINE_DPI=set:144")
    endif()
    add_test(NAME ${name}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-xvfb.sh ${ARG_WRAPPER}
              ${PROJECT_SOURCE_DIR}/tests/windows/wine-qttest.sh ${prefix} $<TARGET_FILE:${name}>)
    list(APPEND environment KELVARA_WINE_DISPLAY=set:1 KELVARA_WINE_DLL_DIRS=set:${KELVARA_WINE_DLL_DIRS})
    # COST: started first, one after the other, they keep one core busy from the start while the
    # program tests (tests/windows) take turns on the other.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_desktop COST 100 ENVIRONMENT_MODIFICATION "${environment}")
  elseif(ARG_ONLY_WAYLAND)
  elseif(ARG_XVFB)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-xvfb.sh ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
    if(ARG_AT_150_PERCENT)
      list(APPEND environment "QT_SCALE_FACTOR=set:1.5")
    endif()
    kelvara_sanitizer_environment(sanitizer)
    list(APPEND environment QT_QPA_PLATFORM=set:xcb ${sanitizer})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${environment}")
  else()
    add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  endif()
  if(TEST ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    foreach(percent IN LISTS ARG_WAYLAND)
      math(EXPR whole "${percent} / 100")
      math(EXPR hundredths "${percent} % 100 + 100")
      string(SUBSTRING ${hundredths} 1 2 hundredths)
      set(scale ${whole}.${hundredths})
      set(test ${name}_wayland_${percent})
      if(ARG_ONLY_WAYLAND)
        set(test ${name}_${percent})
      endif()
      add_test(NAME ${test} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-sway.sh ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
      # The Wayland platform, like the X11 one, keeps objects until exit.
      kelvara_sanitizer_environment(sanitizer)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT_MODIFICATION
        "KELVARA_WAYLAND_SCALE=set:${scale};${sanitizer}")
    endforeach()
  endif()
endfunction()
