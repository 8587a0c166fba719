// Tells when the screen comes back from sleep, so the windows can be drawn
// again: the login manager announces the end of a sleep on the system bus
// (org.freedesktop.login1.Manager.PrepareForSleep with false). Without a
// system bus or a login manager nothing is ever reported.
#pragma once

#include <QDBusConnection>
#include <QObject>

namespace kestrel {

class DisplayWakeWatcher : public QObject {
    Q_OBJECT
public:
    explicit DisplayWakeWatcher(QObject* parent = nullptr) : QObject(parent) {}

    // Listens for the login manager's announcement on `bus` (the system bus
    // in the program); false when the bus is not connected.
    bool Listen(const QDBusConnection& bus);

signals:
    // The system woke from sleep (the screen is on again).
    void woke();

private slots:
    void OnPrepareForSleep(bool sleeping);
};

} // namespace kestrel
