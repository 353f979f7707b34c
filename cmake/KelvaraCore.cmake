# The toolkit-free core, kelvara_core: base/, chart/, periods/ and settings/ add their sources to it
# and nothing else. It links no Qt, so a Qt include there does not compile, and it builds and is
# tested the same way for Linux and for Windows; widgets/ and app/ use Qt and sit on top. The
# program's build and the fuzz build both make it here.
get_filename_component(kelvara_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
add_library(kelvara_core STATIC)
target_include_directories(kelvara_core PUBLIC ${kelvara_root})
set_target_properties(kelvara_core PROPERTIES AUTOMOC OFF)
foreach(core_folder base chart periods settings)
  add_subdirectory(${kelvara_root}/${core_folder} ${PROJECT_BINARY_DIR}/${core_folder})
endforeach()
