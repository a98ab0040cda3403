// What tests of the desktop display share: the QApplication on the test's
// thread (Qt's offscreen platform), pumping the display while waiting,
// screenshots under the build directory, and a double click as a mouse
// makes it. The test's thread is the display thread; the program under
// test runs on threads of its own.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>

class QWidget;

// Qt's texts in the tests' messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace displaytesting {

// Makes the QApplication (once per process), offscreen.
void UseQt();
// Pumps Qt's events (the display's among them) until pred holds; false when
// the hang guard runs out (it only guards against a hang: far above what a
// loaded machine under a sanitizer takes).
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds guard = std::chrono::seconds(30));
// Saves what the widget shows as <build>/screenshots/<area>/<name>.png and
// gives the picture's size.
QSize Screenshot(QWidget* w, const std::string& area, const std::string& name);
// A double click: press, release, double click, release (QTest's own leaves
// the item views' double click out).
void DoubleClick(QWidget* w, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier);

}  // namespace displaytesting
