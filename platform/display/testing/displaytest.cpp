/*
 * Gives display tests an offscreen QApplication, a wait that keeps Qt's events flowing, PNG
 * screenshots and a synthetic double click. UseQt has to come first, since the other helpers need
 * the application, and they run on the thread that made it.
 */
#include "display/testing/displaytest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace displaytesting {

void UseQt() {
    // QApplication keeps references to argc and argv, so both are static, and the application is
    // never deleted.
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "display_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds guard) {
    // A timer keeps the loop from sleeping past the guard; the display's
    // own wake-ups come through its notifier.
    QTimer tick;
    tick.start(10);
    auto end = std::chrono::steady_clock::now() + guard;
    // The condition is tested before the clock, so one that already holds succeeds without pumping
    // an event.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QSize Screenshot(QWidget* w, const std::string& area, const std::string& name) {
    const char* build = std::getenv("RIPWELL_BUILD_DIR");
    QString dir = QString::fromUtf8(build ? build : ".") + "/screenshots/" + QString::fromStdString(area);
    QDir().mkpath(dir);
    QPixmap shot = w->grab();
    EXPECT_TRUE(shot.save(dir + "/" + QString::fromStdString(name) + ".png")) << name;
    return shot.size();
}

void DoubleClick(QWidget* w, QPoint at, Qt::KeyboardModifiers keys) {
    QTest::mousePress(w, Qt::LeftButton, keys, at);
    QTest::mouseRelease(w, Qt::LeftButton, keys, at);
    QMouseEvent d(QEvent::MouseButtonDblClick, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                  Qt::LeftButton, keys);
    QApplication::sendEvent(w, &d);
    QTest::mouseRelease(w, Qt::LeftButton, keys, at);
}

}  // namespace displaytesting
