#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "FrameSink.h"
#include "SampleRing.h"

struct sf_private_tag;

namespace sonotime {

// Keeps the sound of a live run as a 16-bit stereo WAV or FLAC file (chosen by the
// file's name), written while the run goes on. The capture thread only copies each buffer into a
// ring made at creation; a writer thread of its own takes the frames from there and writes them, so
// a slow or failing disk never holds up the measurement.
//
// A write that fails (a full disk), a writer that falls so far behind that the
// ring overflows, or sound lost by the capture ends the keeping, never the run:
// the file then holds the frames up to that point, without a gap, and stays a
// valid WAV file (its header is brought up to date after every write and again at
// the end). A FLAC file is complete once Finish has closed it.
class KeptRecording final : public FrameSink {
  public:
    KeptRecording() = default;
    ~KeptRecording();
    KeptRecording(const KeptRecording&) = delete;
    KeptRecording& operator=(const KeptRecording&) = delete;

    // The libsndfile format the name asks for: 16-bit WAV for ".wav", 16-bit FLAC
    // for ".flac" (any case); nothing for any other name.
    static std::optional<int> FileFormatFor(const std::string& path);

    // Creates (or replaces) the file at `path` for frames at `sampleRate` and
    // starts the writer. On failure returns false with the reason in Error().
    bool Create(const std::string& path, int sampleRate, double ringSeconds = 10.0);

    // The capture thread's side: copies the frames into the ring, or, when they no
    // longer fit, ends the keeping.
    void KeepFrames(std::span<const std::int16_t> interleavedFrames) override;
    // Sound lost before the next buffer ends the keeping: the file would otherwise close the
    // gap and every later time in it would be early.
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

  private:
    enum class Ending : int { None, WriteFailed, WriterBehind, SoundLost };

    void WriterMain();

    std::string path;
    int sampleRate = 0;
    sf_private_tag* file = nullptr;
    SampleRing ring;
    std::vector<std::int16_t> chunk;  // the writer's own buffer
    std::thread writer;
    std::atomic<bool> stopRequested{false};
    std::atomic<Ending> ending{Ending::None};
    std::atomic<std::int64_t> framesWritten{0};
    std::string error;
    std::string writeFailure;  // written by the writer thread, read after it ended
};

}  // namespace sonotime
