#pragma once

#include <QObject>
#include <atomic>

class QSocketNotifier;

namespace sonotime {

// Lets the capture thread ask the user-interface thread to do something without allocating,
// locking or touching a widget: Raise() writes to an event descriptor that the user-interface
// thread watches. Requests coalesce: while one is pending, further ones add nothing, so ten
// buffers a second give at most ten calls.
class CrossThreadSignal : public QObject {
    Q_OBJECT

  public:
    explicit CrossThreadSignal(QObject* parent = nullptr);
    ~CrossThreadSignal() override;

    // Any thread.
    void Raise();

  Q_SIGNALS:
    // On the thread that made this object, once per pending request.
    void raised();

  private:
    void Deliver();

    int eventDescriptor = -1;
    QSocketNotifier* notifier = nullptr;
    std::atomic<bool> pending{false};
};

}  // namespace sonotime
