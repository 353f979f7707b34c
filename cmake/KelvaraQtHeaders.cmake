# Reading Qt's widget headers is most of each compile in widgets/ and app/, so their files read them
# from one precompiled header, made by a target of its own with no library's own definitions: GCC
# refuses a precompiled header made with a macro that the reader lacks, and says so only with
# -Winvalid-pch, which the readers turn on so that a refused header fails a build with warnings as
# errors instead of slowing it down unseen.
set(kelvara_qt_pch_source ${PROJECT_BINARY_DIR}/kelvara_qt_pch.cpp)
file(CONFIGURE OUTPUT ${kelvara_qt_pch_source} CONTENT "// Only the precompiled header is made here.\n")
add_library(kelvara_qt_pch OBJECT ${kelvara_qt_pch_source})
set_target_properties(kelvara_qt_pch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_link_libraries(kelvara_qt_pch PRIVATE Qt6::Widgets)
# Single headers: Qt's module headers name the headers of features that Qt for Windows leaves out.
target_precompile_headers(kelvara_qt_pch PRIVATE
  <QAccessibleWidget> <QApplication> <QKeyEvent> <QLabel> <QPainter> <QPushButton> <QStyle> <QWidget>)

function(kelvara_use_qt_pch target)
  target_precompile_headers(${target} REUSE_FROM kelvara_qt_pch)
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()
