# Precompiled headers. Reading Qt's and GoogleTest's headers is most of each compile here, so the
# files that read the same heavy headers share one precompiled header, made by a target of its own
# (a donor) with no reader's own definitions: GCC refuses a precompiled header made with a macro
# that the reader lacks. CMake turns on -Winvalid-pch, so a refused header fails a build with
# warnings as errors instead of slowing it down unseen.

# kelvara_add_pch_donor(<donor> LIBS <targets...> HEADERS <headers...>)
function(kelvara_add_pch_donor donor)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${donor}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled header is made here.\n")
  add_library(${donor} OBJECT ${source})
  set_target_properties(${donor} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${donor} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${donor} PRIVATE ${ARG_HEADERS})
endfunction()

# The Qt widget headers of widgets/ and app/. Single headers: Qt's module headers name the headers
# of features that Qt for Windows leaves out.
kelvara_add_pch_donor(kelvara_qt_pch LIBS Qt6::Widgets HEADERS
  <QAccessibleWidget> <QApplication> <QKeyEvent> <QLabel> <QPainter> <QPushButton> <QStyle> <QWidget>)

function(kelvara_use_qt_pch target)
  target_precompile_headers(${target} REUSE_FROM kelvara_qt_pch)
endfunction()
