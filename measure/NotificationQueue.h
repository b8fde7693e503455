#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <semaphore>

#include "CaptureNotification.h"

namespace sonotime {

// Carries notifications from the capture side to the capture thread without a
// lock, so the device's thread can post from inside its real-time callback. One
// thread posts at a time (the device's thread while capture runs, the stopping
// thread after it), one thread takes.
class NotificationQueue {
  public:
    // Every buffer of the rotation twice (full, then returned at stop) and the
    // device's open, close, end and failure messages never need more room than this.
    static constexpr std::size_t Capacity = 64;

    // Returns false when the queue is full and the notification was dropped.
    bool Post(const CaptureNotification& notification) {
        const std::size_t tail = writeCount.load(std::memory_order_relaxed);
        if (tail - readCount.load(std::memory_order_acquire) == Capacity) {
            return false;
        }
        entries[tail % Capacity] = notification;
        writeCount.store(tail + 1, std::memory_order_release);
        posted.release();
        return true;
    }

    // Waits up to `timeout` for a notification; returns false when none came.
    bool Take(CaptureNotification& notification, std::chrono::milliseconds timeout) {
        if (!posted.try_acquire_for(timeout)) {
            return false;
        }
        const std::size_t head = readCount.load(std::memory_order_relaxed);
        if (head == writeCount.load(std::memory_order_acquire)) {
            return false;  // woken by Wake
        }
        notification = entries[head % Capacity];
        readCount.store(head + 1, std::memory_order_release);
        return true;
    }

    // Wakes a waiting Take without a notification (it then returns false once).
    void Wake() { posted.release(); }

  private:
    std::array<CaptureNotification, Capacity> entries{};
    std::atomic<std::size_t> writeCount{0};
    std::atomic<std::size_t> readCount{0};
    std::counting_semaphore<> posted{0};
};

}  // namespace sonotime
