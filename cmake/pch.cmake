# Precompiled headers for Tavi's libraries and tests (see src/CMakeLists.txt).
#
# tavi_precompile(TARGET SET [DONOR_KEY]) gives TARGET the headers of SET:
#   core     Qt Core and the standard library
#   network  core and Qt Network
#   widgets  network and Qt Widgets
#   gtest    network and GoogleTest;  gtest_widgets: widgets and GoogleTest
#   qtest    widgets and Qt Test
# With DONOR_KEY the first target of a key builds the header and every later one of the same
# key reuses it (the test programs, which share their compile flags per key).
option(TAVI_PCH "Precompile the common headers" ON)

set(TAVI_PCH_core
  <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QList> <QObject> <QPointer>
  <QString> <QStringList> <QTimer> <QtGlobal>
  <algorithm> <array> <atomic> <functional> <memory> <optional> <vector>)
set(TAVI_PCH_network ${TAVI_PCH_core} <QHostAddress> <QTcpServer> <QTcpSocket>)
set(TAVI_PCH_widgets ${TAVI_PCH_network}
  <QCheckBox> <QLabel> <QLineEdit> <QPushButton> <QWidget>)
set(TAVI_PCH_gtest ${TAVI_PCH_network} <gtest/gtest.h>)
set(TAVI_PCH_gtest_widgets ${TAVI_PCH_widgets} <gtest/gtest.h>)
set(TAVI_PCH_qtest ${TAVI_PCH_widgets} <QTest>)

function(tavi_precompile target set)
  if(NOT TAVI_PCH)
    return()
  endif()
  if(ARGC GREATER 2)
    get_property(donor GLOBAL PROPERTY TAVI_PCH_DONOR_${ARGV2})
    if(donor)
      target_precompile_headers(${target} REUSE_FROM ${donor})
      return()
    endif()
    set_property(GLOBAL PROPERTY TAVI_PCH_DONOR_${ARGV2} ${target})
  endif()
  target_precompile_headers(${target} PRIVATE ${TAVI_PCH_${set}})
endfunction()

# The file AUTOMOC compiles the target's moc output in (empty for most test programs) is
# quicker without the precompiled header than with loading it.
function(tavi_moc_without_pch target)
  if(TAVI_PCH)
    set_source_files_properties(
      ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
