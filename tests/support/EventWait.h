// Waiting in a window test: the application's events are processed until a
// condition holds, never for a fixed time.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace testsupport {

// Processes events until `done` holds or `ms` passed; true when it held.
// The deadline is generous: a loaded machine running the sanitizer builds
// may take long, and a condition that holds ends the wait at once.
inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) {
            return false;
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(5);
    }
    return true;
}

} // namespace testsupport
