/*
 * Wraps Qt event delivery for the numbered messages. Posting queues a heap AppMessage that Qt owns
 * and deletes, while sending delivers a stack message at once. AsAppMessage recognises one by its
 * type range.
 */
#include "shell/AppMessage.h"

#include <QCoreApplication>

namespace kestrel {

void PostAppMessage(QObject* target, int id, std::int64_t wParam, std::int64_t lParam) {
    if (target == nullptr) {
        return;
    }
    QCoreApplication::postEvent(target, new AppMessage(id, wParam, lParam));
}

bool SendAppMessage(QObject* target, int id, std::int64_t wParam, std::int64_t lParam) {
    if (target == nullptr) {
        return false;
    }
    AppMessage message(id, wParam, lParam);
    return QCoreApplication::sendEvent(target, &message);
}

const AppMessage* AsAppMessage(const QEvent* event) {
    const int type = static_cast<int>(event->type());
    // Types outside kWmApp..QEvent::MaxUser are rejected before the dynamic_cast, which also
    // yields null for other event classes inside that range.
    if (type < kWmApp || type > QEvent::MaxUser) {
        return nullptr;
    }
    return dynamic_cast<const AppMessage*>(event);
}

} // namespace kestrel
