#include "CrossThreadSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <cstdint>

namespace sonotime {

CrossThreadSignal::CrossThreadSignal(QObject* parent) : QObject(parent) {
    eventDescriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventDescriptor >= 0) {
        notifier = new QSocketNotifier(eventDescriptor, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { Deliver(); });
    }
}

CrossThreadSignal::~CrossThreadSignal() {
    delete notifier;
    if (eventDescriptor >= 0) {
        close(eventDescriptor);
    }
}

void CrossThreadSignal::Raise() {
    if (pending.exchange(true)) {
        return;
    }
    if (eventDescriptor >= 0) {
        const std::uint64_t one = 1;
        // A full counter (never reached: one request is pending at a time) would only mean a
        // wake-up is already on its way.
        [[maybe_unused]] const ssize_t written = write(eventDescriptor, &one, sizeof one);
    } else {
        // Without an event descriptor a queued call does the same, at the cost of one small
        // allocation per request.
        QMetaObject::invokeMethod(
            this, [this] { Deliver(); }, Qt::QueuedConnection);
    }
}

void CrossThreadSignal::Deliver() {
    if (eventDescriptor >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(eventDescriptor, &count, sizeof count);
    }
    // Cleared before the work, so a request made during it is not lost.
    pending.store(false);
    Q_EMIT raised();
}

}  // namespace sonotime
