# cmake -DWINE=<wine64> -DPROGRAM=<test.exe> -DPREFIX=<folder> -P runwine.cmake
# Runs a Windows test program under Wine in a prefix created afresh for this run, without a display.
file(REMOVE_RECURSE "${PREFIX}")
file(MAKE_DIRECTORY "${PREFIX}")
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
# No .NET or HTML engine: nothing here needs them, and offering to install them would stall.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})
execute_process(COMMAND "${WINE}" "${PROGRAM}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} under Wine: ${result}")
endif()
