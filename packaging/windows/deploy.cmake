# Windows: one folder with kelvara.exe and everything it needs beside it, as `cmake --install`
# lays it out; scripts/build-windows.sh strips it, zips it and builds the installer from it.
install(TARGETS kelvara RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets> DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QModernWindowsStylePlugin> DESTINATION styles)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# The compiler's own runtime, which the program and Qt link dynamically.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The compiler's ${dll} was not found")
  endif()
  install(FILES ${path} DESTINATION .)
endforeach()

# The installer's script, with the version filled in.
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelvara.nsi.in ${PROJECT_BINARY_DIR}/kelvara.nsi @ONLY)
