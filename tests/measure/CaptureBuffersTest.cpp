/*
 * Checks how sound delivered in chunks of any size is cut into fixed buffers that circulate
 * between the device and the capture thread. Each test plays both sides on one thread:
 * DeliverFrames stands for the device, TakeAll for the thread reading notifications, and HandBack
 * returns a buffer for refilling. A full buffer stays out until it is handed back, even after its
 * notification was taken, and that rule decides when overruns and lost frames are counted and what
 * a stop returns.
 */
#include "CaptureBuffers.h"

#include <gtest/gtest.h>

#include <vector>

namespace sonotime {
namespace {

constexpr int FramesPerBuffer = 4;

// The left sample is the frame's running number and the right one its negative, so a single sample
// shows which frame and channel landed at a position.
std::vector<std::int16_t> Ramp(int frames, int first) {
    std::vector<std::int16_t> data;
    for (int i = 0; i < frames; ++i) {
        data.push_back(static_cast<std::int16_t>(first + i));
        data.push_back(static_cast<std::int16_t>(-(first + i)));
    }
    return data;
}

std::vector<CaptureNotification> TakeAll(CaptureBuffers& buffers) {
    std::vector<CaptureNotification> taken;
    CaptureNotification notification;
    // With a timeout of zero the loop ends as soon as the queue is empty instead of waiting for
    // more.
    while (buffers.Notifications().Take(notification, std::chrono::milliseconds(0))) {
        taken.push_back(notification);
    }
    return taken;
}

class CaptureBuffersTest : public ::testing::Test {
  protected:
    // With only the length given, two buffers take turns: 0 is A and 1 is B.
    CaptureBuffersTest() { buffers.Allocate(FramesPerBuffer); }
    CaptureBuffers buffers;
};

TEST_F(CaptureBuffersTest, FillsAThenBThenAAcrossAnyChunking) {
    buffers.DeliverFrames(Ramp(3, 0));
    EXPECT_TRUE(TakeAll(buffers).empty()) << "a buffer is posted only when full";
    // Frame 3 completes A, and frames 4 and 5 go on into B. A full buffer is 4 frames of two
    // 16-bit samples, 16 bytes, and index 7 is the right sample of frame 3.
    buffers.DeliverFrames(Ramp(3, 3));
    const auto first = TakeAll(buffers);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].message, CaptureMessage::Data);
    EXPECT_EQ(first[0].buffer, 0);
    EXPECT_EQ(first[0].bytesRecorded, 16);
    EXPECT_EQ(buffers.Frames(0)[0], 0);
    EXPECT_EQ(buffers.Frames(0)[7], -3);
    buffers.HandBack(0);

    buffers.DeliverFrames(Ramp(2, 6));
    const auto second = TakeAll(buffers);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].buffer, 1);
    EXPECT_EQ(buffers.Frames(1)[0], 4);
    EXPECT_EQ(buffers.Frames(1)[6], 7);
    buffers.HandBack(1);

    buffers.DeliverFrames(Ramp(4, 8));
    const auto third = TakeAll(buffers);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].buffer, 0);
    EXPECT_EQ(buffers.Frames(0)[0], 8);
    EXPECT_EQ(buffers.Overruns(), 0);
}

TEST_F(CaptureBuffersTest, ABufferNotHandedBackInTimeIsAnOverrunAndLosesFramesNotData) {
    buffers.DeliverFrames(Ramp(8, 0));  // A and B full, neither handed back
    // The overrun is counted when B fills and A is still out, before any frame is lost; the frames
    // that arrive after that are the loss.
    EXPECT_EQ(buffers.Overruns(), 1);
    buffers.DeliverFrames(Ramp(3, 8));
    EXPECT_EQ(buffers.LostFrames(), 3);
    EXPECT_EQ(buffers.Frames(0)[0], 0) << "a buffer being reduced must not be written";

    buffers.HandBack(0);
    buffers.DeliverFrames(Ramp(4, 11));
    const auto posted = TakeAll(buffers);
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[2].buffer, 0);
    EXPECT_EQ(buffers.Frames(0)[0], 11);
    EXPECT_EQ(buffers.Overruns(), 2) << "B is still out when A is full again";
}

TEST_F(CaptureBuffersTest, StopReturnsThePartlyFilledBufferFirstThenTheOtherEmpty) {
    buffers.DeliverFrames(Ramp(6, 0));  // A full, B holds 2 frames
    // A goes back into the queue empty, so the stop returns it as well, with 0 bytes, after B with
    // its 2 frames of 4 bytes.
    buffers.HandBack(0);
    TakeAll(buffers);
    buffers.ReturnQueuedBuffers();
    const auto returned = TakeAll(buffers);
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[0].buffer, 1);
    EXPECT_EQ(returned[0].bytesRecorded, 8);
    EXPECT_EQ(returned[1].buffer, 0);
    EXPECT_EQ(returned[1].bytesRecorded, 0);
}

TEST_F(CaptureBuffersTest, StopDoesNotReturnABufferTheCaptureThreadStillHolds) {
    buffers.DeliverFrames(Ramp(5, 0));  // A with the capture thread, B holds 1 frame
    TakeAll(buffers);
    buffers.ReturnQueuedBuffers();
    // A's notification was taken but A was not handed back, so only B comes, with its single
    // frame.
    const auto returned = TakeAll(buffers);
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].buffer, 1);
    EXPECT_EQ(returned[0].bytesRecorded, 4);
}

TEST(CaptureBuffersRotationTest, MoreBuffersLetTheDeviceGoOnWhileSeveralAreOut) {
    CaptureBuffers buffers;
    // The arguments after the length are the frames per value, here 1, and the number of buffers.
    buffers.Allocate(FramesPerBuffer, 1, 3);
    buffers.DeliverFrames(Ramp(12, 0));  // A, B and C full, none handed back
    EXPECT_EQ(buffers.Overruns(), 1) << "only the fourth buffer finds A still out";
    EXPECT_EQ(buffers.LostFrames(), 0);
    buffers.HandBack(0);
    buffers.HandBack(1);
    buffers.DeliverFrames(Ramp(4, 12));
    const auto posted = TakeAll(buffers);
    ASSERT_EQ(posted.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(posted[i].buffer, i % 3);
        EXPECT_EQ(posted[i].framesLostBefore, 0);
    }
    EXPECT_EQ(buffers.Frames(0)[0], 12);
}

TEST(CaptureBuffersLossTest, ALossEndsOnAValuesBoundaryAndTheNextBufferCarriesIt) {
    // Values of three frames each, as blocks of three in the block modes.
    CaptureBuffers buffers;
    buffers.Allocate(6, 3, 2);
    buffers.DeliverFrames(Ramp(12, 0));  // A and B full and out
    buffers.DeliverFrames(Ramp(4, 12));  // lost
    EXPECT_EQ(buffers.Overruns(), 1);
    buffers.HandBack(0);
    // Two more frames complete the lost value; the buffer starts with frame 18.
    buffers.DeliverFrames(Ramp(8, 16));
    // Frames 12 to 17 are lost, two whole values of three frames. Frames 18 to 23 then fill A
    // exactly, so index 10, the left sample of its last frame, is 23.
    EXPECT_EQ(buffers.LostFrames(), 6);
    const auto posted = TakeAll(buffers);
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].framesLostBefore, 0);
    EXPECT_EQ(posted[1].framesLostBefore, 0);
    EXPECT_EQ(posted[2].buffer, 0);
    EXPECT_EQ(posted[2].framesLostBefore, 6);
    EXPECT_EQ(buffers.Frames(0)[0], 18);
    EXPECT_EQ(buffers.Frames(0)[10], 23);
}

TEST_F(CaptureBuffersTest, KeepsOnlyTheFirstFailureOfARun) {
    buffers.DeviceFailed("unplugged");
    // The second failure neither posts another notification nor replaces the reason.
    buffers.DeviceFailed("something later");
    const auto posted = TakeAll(buffers);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, CaptureMessage::Failed);
    EXPECT_EQ(buffers.FailureReason(), "unplugged");
}

}  // namespace
}  // namespace sonotime
