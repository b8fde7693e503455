/*
 * Checks that CrossThreadSignal carries requests from a worker thread to the thread running the
 * test, and that a burst of them arrives as one.
 */
#include <QTest>
#include <QThread>
#include <thread>

#include "AppTestSuites.h"
#include "CrossThreadSignal.h"

namespace sonotime::testing {
namespace {

class CrossThreadSignalTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Requests from another thread reach this one; while one is pending, more add nothing.
    void RequestsCoalesceUntilHandled() {
        CrossThreadSignal signal;
        int delivered = 0;
        Qt::HANDLE deliveredOn = nullptr;
        connect(&signal, &CrossThreadSignal::raised, this, [&] {
            ++delivered;
            deliveredOn = QThread::currentThreadId();
        });
        std::thread capture([&] {
            for (int i = 0; i < 1000; ++i) {
                signal.Raise();
            }
        });
        // This thread handles no events until the join is over, so all 1000 requests fall into one
        // pending period.
        capture.join();
        QTRY_COMPARE(delivered, 1);
        // Gives a surplus delivery time to show up.
        QTest::qWait(50);
        QCOMPARE(delivered, 1);
        QCOMPARE(deliveredOn, QThread::currentThreadId());

        // Once the first request is handled, a new one must be delivered again.
        std::thread([&] { signal.Raise(); }).join();
        QTRY_COMPARE(delivered, 2);
    }
};

}  // namespace

std::unique_ptr<QObject> MakeCrossThreadSignalTest() {
    return std::make_unique<CrossThreadSignalTest>();
}

}  // namespace sonotime::testing

#include "CrossThreadSignalTest.moc"
