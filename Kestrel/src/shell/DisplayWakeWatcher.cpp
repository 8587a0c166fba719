/*
 * Subscribes to the login manager's PrepareForSleep signal on the given D-Bus connection. Its
 * false argument, which marks the end of a sleep, becomes the woke signal; the true call before
 * sleeping is ignored.
 */
#include "shell/DisplayWakeWatcher.h"

namespace kestrel {

namespace {

const char kLoginService[] = "org.freedesktop.login1";
const char kLoginPath[] = "/org/freedesktop/login1";
const char kLoginManager[] = "org.freedesktop.login1.Manager";

} // namespace

bool DisplayWakeWatcher::Listen(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        return false;
    }
    // A copy is made because QDBusConnection::connect is not const. The result is false when the
    // subscription fails.
    QDBusConnection connection(bus);
    return connection.connect(QString::fromLatin1(kLoginService), QString::fromLatin1(kLoginPath),
                              QString::fromLatin1(kLoginManager), QStringLiteral("PrepareForSleep"),
                              this, SLOT(OnPrepareForSleep(bool)));
}

void DisplayWakeWatcher::OnPrepareForSleep(bool sleeping) {
    if (!sleeping) {
        emit woke();
    }
}

} // namespace kestrel
