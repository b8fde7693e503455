#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "FrameSink.h"
#include "SampleRing.h"
#include "SoundGap.h"

struct sf_private_tag;

namespace sonotime {

// Keeps the sound of a live run as a 16-bit stereo WAV or FLAC file (chosen by the
// file's name), written while the run goes on. The capture thread only copies each buffer into a
// ring made at creation; a writer thread of its own takes the frames from there and writes them, so
// a slow or failing disk never holds up the measurement.
//
// A write that fails (a full disk) or a writer that falls so far behind that the ring overflows
// ends the keeping, never the run: the file then holds the frames up to that point, without a
// gap, and stays a valid WAV file (its header is brought up to date after every write and again
// at the end). A FLAC file is complete once Finish has closed it.
//
// Sound the capture lost on the way in either ends the keeping in the same way (a file shared as
// it stands cannot show the gap, and every later time in it would be early), or, for a keeper
// that keeps the gaps beside the file, is noted as a gap and the keeping goes on.
class KeptRecording final : public FrameSink {
  public:
    enum class Gaps { EndTheKeeping, Noted };
    // Gaps noted beyond this many end the keeping: room for them is made at creation.
    static constexpr std::size_t MaxGaps = 4096;

    KeptRecording() = default;
    ~KeptRecording();
    KeptRecording(const KeptRecording&) = delete;
    KeptRecording& operator=(const KeptRecording&) = delete;

    // The libsndfile format the name asks for: 16-bit WAV for ".wav", 16-bit FLAC
    // for ".flac" (any case); nothing for any other name.
    static std::optional<int> FileFormatFor(const std::string& path);

    // Creates (or replaces) the file at `path` for frames at `sampleRate` and
    // starts the writer. On failure returns false with the reason in Error().
    bool Create(const std::string& path, int sampleRate, double ringSeconds = 10.0,
                Gaps gaps = Gaps::EndTheKeeping);

    // The capture thread's side: copies the frames into the ring, or, when they no
    // longer fit, ends the keeping.
    void KeepFrames(std::span<const std::int16_t> interleavedFrames) override;
    // Sound lost before the next buffer: noted as a gap at the frames kept so far, or the end of
    // the keeping (see Gaps). Allocates nothing.
    void LoseFrames(std::int64_t frameCount) override;

    // Writes what the ring still holds, stops the writer and closes the file. Call
    // once no more frames arrive; the destructor does it too.
    void Finish();

    const std::string& Error() const { return error; }
    // True once the keeping has ended early; Warning() then says why, also while
    // the run goes on.
    bool Ended() const { return ending.load() != Ending::None; }
    // After Finish: empty when every frame handed over was written, otherwise what
    // ended the keeping and how much the file holds. Once Ended(), the reason may be
    // read during the run too (the writer sets it before it ends the keeping).
    std::string Warning() const;
    std::int64_t FramesWritten() const { return framesWritten.load(); }
    // The gaps noted so far, in the order of the sound, gaps at one place made one. Those at
    // or after FramesWritten() fall past the file's end (a keeping that ended).
    std::vector<SoundGap> NotedGaps() const;

  private:
    enum class Ending : int { None, WriteFailed, WriterBehind, SoundLost, TooManyGaps };

    void WriterMain();

    std::string path;
    int sampleRate = 0;
    sf_private_tag* file = nullptr;
    SampleRing ring;
    std::vector<std::int16_t> chunk;  // the writer's own buffer
    std::thread writer;
    std::atomic<bool> stopRequested{false};
    std::mutex wakeMutex;  // with `wake`, brings a waiting writer to a stop at once
    std::condition_variable wake;
    std::atomic<Ending> ending{Ending::None};
    std::atomic<std::int64_t> framesWritten{0};
    Gaps gapHandling = Gaps::EndTheKeeping;
    std::int64_t framesKept = 0;    // handed to the ring; the capture thread's own
    std::vector<SoundGap> gapRoom;  // made at creation; the first gapCount are noted
    std::atomic<std::size_t> gapCount{0};
    std::string error;
    std::string writeFailure;  // written by the writer thread, read after it ended
};

}  // namespace sonotime
