#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace sonotime {

// Sound a live run lost on the way in (the machine was too busy to take it in time), noted
// where it fell in the sound that was kept: `lostFrames` frames came after the first `frame`
// kept frames and before the next one. The kept sound closes up over the gap; its times after
// it stay true only with the gap put back.
struct SoundGap {
    std::int64_t frame = 0;
    std::int64_t lostFrames = 0;
    bool operator==(const SoundGap&) const = default;
};

// Feeds a kept sound to a reduction in the buffers a live run takes, with its gaps where the
// live run met them: `read(span)` fills interleaved stereo frames from where it stopped and
// returns how many (fewer only at the end, -1 on a failure); `consume(frames, framesLostBefore)`
// takes a buffer and the frames lost before it, and returns false to stop.
//
// A buffer holds `framesPerBuffer` frames, or fewer where a gap or the end comes first. The
// frames lost before a buffer are a whole number of values (`framesPerValue` frames each), on
// the grid of values that the sound without its gaps would have: the frames of a value that a
// gap cut short count as lost with it, as do the kept frames after a gap up to the next value's
// start (dropped here). So a sound analysed with the settings it was measured with gets its
// gaps exactly as the live run did, and with others every value keeps its true time.
// Gaps after the end of the sound (a keeping that ended early) are of no consequence.
enum class GappedReadOutcome { Done, Stopped, ReadFailed };

// More frames than any sound with its gaps has (a century at 768 kHz is 2^51); far enough below
// the largest integer that the reading's sums of frames cannot overflow.
inline constexpr std::int64_t MaxGappedFrames = std::int64_t{1} << 60;

template <class Read, class Consume>
GappedReadOutcome ReadWithGaps(std::span<const SoundGap> gaps, int framesPerBuffer,
                               std::int64_t framesPerValue, Read&& read, Consume&& consume) {
    std::vector<std::int16_t> buffer(2 * static_cast<std::size_t>(framesPerBuffer));
    std::size_t nextGap = 0;
    std::int64_t kept = 0;      // kept frames read so far
    std::int64_t absolute = 0;  // the next kept frame's place in the sound with its gaps
    std::int64_t grid = 0;      // values cover [0, grid) of that sound: reduced or lost
    std::int64_t lostBefore = 0;
    std::int64_t skip = 0;  // kept frames to drop before the next value's start
    for (;;) {
        std::int64_t toGap = nextGap < gaps.size()
                                 ? std::max<std::int64_t>(gaps[nextGap].frame - kept, 0)
                                 : framesPerBuffer;
        if (nextGap < gaps.size() && toGap == 0) {
            // Added without overflow: gaps of more frames than any sound has stop at that.
            absolute += std::clamp<std::int64_t>(
                gaps[nextGap].lostFrames, 0, std::max<std::int64_t>(MaxGappedFrames - absolute, 0));
            ++nextGap;
            const std::int64_t resume =
                (absolute + framesPerValue - 1) / framesPerValue * framesPerValue;
            lostBefore += resume - grid;
            grid = resume;
            skip = resume - absolute;
            continue;
        }
        const auto wanted = static_cast<int>(
            std::min<std::int64_t>({toGap, skip > 0 ? skip : framesPerBuffer, framesPerBuffer}));
        const std::span<std::int16_t> into =
            std::span<std::int16_t>(buffer).first(2 * static_cast<std::size_t>(wanted));
        const int frames = read(into);
        if (frames < 0) {
            return GappedReadOutcome::ReadFailed;
        }
        kept += frames;
        absolute += frames;
        if (skip > 0) {
            skip -= frames;
        } else if (frames > 0) {
            const bool more = consume(
                std::span<const std::int16_t>(into).first(2 * static_cast<std::size_t>(frames)),
                lostBefore);
            lostBefore = 0;
            grid += frames / framesPerValue * framesPerValue;
            if (!more) {
                return GappedReadOutcome::Stopped;
            }
        }
        if (frames < wanted) {
            return GappedReadOutcome::Done;
        }
    }
}

}  // namespace sonotime
