// Qt's headers, parsed once for the libraries and once for the tests
// instead of once per source file (they are most of each file's compile
// time). Only the modules the target links are included.
#pragma once
#include <QtCore>
#if defined(QT_GUI_LIB)
#include <QtGui>
#endif
#if defined(QT_WIDGETS_LIB)
#include <QtWidgets>
#endif
#if defined(QT_SQL_LIB)
#include <QtSql>
#endif
#if defined(QT_PRINTSUPPORT_LIB)
#include <QtPrintSupport>
#endif
#if defined(QT_QML_LIB)
#include <QtQml>
#endif
#if defined(QT_QUICK_LIB)
#include <QtQuick>
#endif
#if defined(QT_QUICKCONTROLS2_LIB)
#include <QtQuickControls2>
#endif
#if defined(QT_TESTLIB_LIB)
#include <QtTest>
#endif
#if defined(QT_QMLTEST_LIB)
#include <QtQuickTest>
#endif
