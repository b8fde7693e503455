/*
 * Passes samples through a fixed buffer using two running totals, each taken modulo the size to
 * find its place in storage. Push stores only `pushed` and Pop only `popped`, so neither side
 * overwrites the other's total.
 */
#include "SampleRing.h"

#include <algorithm>

namespace sonotime {

void SampleRing::Allocate(std::size_t samples) {
    storage.assign(samples, 0);
    pushed = 0;
    popped = 0;
}

bool SampleRing::Push(std::span<const std::int16_t> samples) {
    const std::uint64_t head = pushed.load(std::memory_order_relaxed);
    const std::uint64_t tail = popped.load(std::memory_order_acquire);
    if (storage.empty() || samples.size() > storage.size() - (head - tail)) {
        return false;
    }
    const std::size_t start = head % storage.size();
    // With 8 places and `head` at 14, five samples start at 6: two fill the end, three wrap to the
    // front.
    const std::size_t first = std::min(samples.size(), storage.size() - start);
    std::copy_n(samples.begin(), first, storage.begin() + start);
    std::copy(samples.begin() + first, samples.end(), storage.begin());
    // Stored after the copies, so a consumer that sees the new total also sees the samples.
    pushed.store(head + samples.size(), std::memory_order_release);
    return true;
}

std::size_t SampleRing::Pop(std::span<std::int16_t> out) {
    const std::uint64_t tail = popped.load(std::memory_order_relaxed);
    const std::uint64_t head = pushed.load(std::memory_order_acquire);
    const std::size_t count = std::min<std::uint64_t>(out.size(), head - tail);
    // Returning here also keeps an unallocated ring from a modulo by zero below.
    if (count == 0) {
        return 0;
    }
    const std::size_t start = tail % storage.size();
    const std::size_t first = std::min(count, storage.size() - start);
    std::copy_n(storage.begin() + start, first, out.begin());
    std::copy_n(storage.begin(), count - first, out.begin() + first);
    popped.store(tail + count, std::memory_order_release);
    return count;
}

}  // namespace sonotime
