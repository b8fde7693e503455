/*
 * Checks a ring of 16-bit samples, first step by step on one thread and then with one thread
 * pushing while another pops. Both tests compare the popped values with a counting sequence, so a
 * lost, repeated or misplaced sample shows.
 */
#include "SampleRing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace sonotime {
namespace {

TEST(SampleRingTest, KeepsOrderAcrossTheWrapAndTakesAllOrNothing) {
    SampleRing ring;
    ring.Allocate(10);
    std::vector<std::int16_t> out(10);
    EXPECT_TRUE(ring.Push(std::vector<std::int16_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ring.Pop(std::span(out).first(4)), 4u);
    // Two samples are still held, so these seven make nine of ten.
    EXPECT_TRUE(ring.Push(std::vector<std::int16_t>{7, 8, 9, 10, 11, 12, 13}));  // wraps
    EXPECT_FALSE(ring.Push(std::vector<std::int16_t>{14, 15}));                  // one short
    EXPECT_TRUE(ring.Push(std::vector<std::int16_t>{14}));
    ASSERT_EQ(ring.Pop(out), 10u);
    // The refused pair left nothing behind: 14 appears once, after 13.
    EXPECT_EQ(out, (std::vector<std::int16_t>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(ring.Pop(out), 0u);

    SampleRing unallocated;
    EXPECT_FALSE(unallocated.Push(std::vector<std::int16_t>{1}));
    EXPECT_EQ(unallocated.Pop(out), 0u);
}

TEST(SampleRingTest, AProducerAndAConsumerThreadPassEverySampleInOrder) {
    SampleRing ring;
    ring.Allocate(1000);
    constexpr int Total = 200000;
    std::thread producer([&] {
        std::vector<std::int16_t> block(300);
        for (int next = 0; next < Total;) {
            const int size = std::min<int>(block.size(), Total - next);
            // Values wrap at 16 bits, so 32768 is stored as -32768; the consumer applies the same
            // cast.
            std::iota(block.begin(), block.begin() + size, static_cast<std::int16_t>(next));
            if (ring.Push(std::span(block).first(size))) {
                next += size;
            } else {
                // A refused block leaves next unchanged, so the same values are tried again.
                std::this_thread::yield();
            }
        }
    });
    std::vector<std::int16_t> chunk(128);
    int expected = 0;
    bool inOrder = true;
    while (expected < Total) {
        const std::size_t got = ring.Pop(chunk);
        for (std::size_t i = 0; i < got; ++i, ++expected) {
            // Only noted here: leaving the test before the join would destroy a running thread and
            // terminate the program.
            inOrder = inOrder && chunk[i] == static_cast<std::int16_t>(expected);
        }
        if (got == 0) {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.Pop(chunk), 0u);
}

}  // namespace
}  // namespace sonotime
