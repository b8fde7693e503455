/*
 * Turns a run's sound into the FLAC stream a document stores, and checks such streams before they
 * are relied on. Encoding reads through SoundFileReader, then either copies a file that already
 * has the stored form or encodes it chunk by chunk into the caller's descriptor. Checking hands
 * libsndfile a ByteSource through callbacks that share one SourceCursor, first compares the header
 * with what the run expects, and for a full check decodes to the end. Failures come back as text
 * and an empty string means success. Long loops report progress and look for a stop through
 * EncodingControl after each chunk.
 */
#include "FlacSound.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "SoundFileReader.h"

namespace sonotime {

namespace {

// Frames per step of the encoding and decoding loops, and so also how often progress is stored and
// a stop noticed. A buffer for two channels needs 2 * 16384 = 32768 samples.
constexpr sf_count_t ChunkFrames = 16384;

// The read position in a ByteSource, for libsndfile's virtual I/O.
struct SourceCursor {
    // Borrowed, not owned: the ByteSource has to outlive the cursor and any SNDFILE opened on it.
    const ByteSource* source = nullptr;
    sf_count_t position = 0;
    // Set once and never cleared. The callback can only answer with a byte count, so this flag is
    // what lets the checks tell a source that failed from a stream that ended.
    bool readFailed = false;
};

SourceCursor& CursorOf(void* user) {
    return *static_cast<SourceCursor*>(user);
}

sf_count_t SourceLength(void* user) {
    return CursorOf(user).source->size;
}

// Keeps the position within 0 and the size, which SourceRead's subtraction relies on. With size
// 1000 and position 200, a seek of +900 from the current position gives 1100 and is held at 1000.
sf_count_t SourceSeek(sf_count_t offset, int whence, void* user) {
    auto& cursor = CursorOf(user);
    const sf_count_t base = whence == SEEK_CUR   ? cursor.position
                            : whence == SEEK_END ? cursor.source->size
                                                 : 0;
    cursor.position = std::clamp<sf_count_t>(base + offset, 0, cursor.source->size);
    return cursor.position;
}

// Asks the source only for bytes that exist: with size 1000, position 900 and a count of 500 it
// reads 100. At the end it returns 0 without calling the source or marking a failure. A failed
// read leaves the position where it was.
sf_count_t SourceRead(void* into, sf_count_t count, void* user) {
    auto& cursor = CursorOf(user);
    const sf_count_t available =
        std::clamp<sf_count_t>(cursor.source->size - cursor.position, 0, count);
    if (available > 0 && !cursor.source->read(cursor.position, into, available)) {
        cursor.readFailed = true;
        return 0;
    }
    cursor.position += available;
    return available;
}

// Fills the write slot of SF_VIRTUAL_IO; the streams here are opened with SFM_READ, so there is
// nothing to write.
sf_count_t NoWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t SourceTell(void* user) {
    return CursorOf(user).position;
}

// Drops sf_close's result, which is fine for reading and for paths that already failed. A finished
// encoding releases its handle and closes it itself, to see that result.
struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;

// Writes from the descriptor's current position, so `fd` has to be at the start of an empty file.
// A write that takes fewer bytes than were read counts as a failure.
std::string CopyFile(const std::filesystem::path& path, int fd) {
    const int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return "its sound \"" + path.string() + "\" cannot be read (" + std::strerror(errno) + ")";
    }
    std::vector<char> chunk(1 << 20);
    std::string error;
    for (;;) {
        const auto read = ::read(source, chunk.data(), chunk.size());
        if (read < 0) {
            error =
                "reading its sound \"" + path.string() + "\" failed (" + std::strerror(errno) + ")";
        } else if (read > 0 && ::write(fd, chunk.data(), static_cast<std::size_t>(read)) != read) {
            error = std::string("writing its sound failed (") + std::strerror(errno) + ")";
        }
        // A read of 0 is the end of the file. The error text is built before the source is closed,
        // since close may change errno.
        if (read <= 0 || !error.empty()) {
            break;
        }
    }
    ::close(source);
    return error;
}

}  // namespace

// Says nothing of the sample rate: EncodeFlacSound has compared that before it asks. A file
// libsndfile cannot open gives false.
bool IsDocumentSound(const std::filesystem::path& path, int channels) {
    SF_INFO info{};
    SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
    return file && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC &&
           (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 && info.channels == channels;
}

std::string EncodeFlacSound(const RunSound& sound, InputChannel channel, std::int32_t sampleRate,
                            int fd, std::int64_t& frames, bool bothChannels,
                            EncodingControl* control) {
    const int channels = bothChannels ? 2 : 1;
    // Cleared first, so that a failure before any frame is read leaves 0 and not the caller's old
    // value.
    frames = 0;
    // The reader an analysis takes, so that the kept samples are those it would see.
    auto input = std::make_unique<SoundFileReader>();
    if (!input->Open(sound.file.string())) {
        return "its sound \"" + sound.file.string() + "\" cannot be read (" + input->Error() + ")";
    }
    // Nothing here resamples, so the rates have to be equal.
    if (input->SampleRate() != sampleRate) {
        return "its sound \"" + sound.file.string() + "\" is at " +
               std::to_string(input->SampleRate()) + " Hz, the run at " +
               std::to_string(sampleRate) + " Hz";
    }

    // A sound that is already what a document holds (a run opened from one) is
    // copied as it stands, which is many times faster than encoding it again.
    if (IsDocumentSound(sound.file, channels)) {
        // No frame is decoded on this path, so the count is the reader's. `channel` plays no part
        // either: a mono file has only one, and a stereo copy keeps both.
        frames = input->Frames();
        return CopyFile(sound.file, fd);
    }

    SF_INFO outputInfo{};
    outputInfo.samplerate = sampleRate;
    outputInfo.channels = channels;
    outputInfo.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    // SF_FALSE keeps libsndfile from closing `fd` with the handle, as the descriptor stays the
    // caller's.
    SoundFile output(sf_open_fd(fd, SFM_WRITE, &outputInfo, SF_FALSE));
    if (!output) {
        return std::string("its sound cannot be encoded (") + sf_strerror(nullptr) + ")";
    }
    // libsndfile takes the level through a pointer to a double, and before any audio is written.
    double level = DocumentFlacLevel;
    sf_command(output.get(), SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);

    std::vector<std::int16_t> stereo(2 * static_cast<std::size_t>(ChunkFrames));
    // The reader gives a mono file's channel as both sides of a frame.
    const int offset = channel == InputChannel::Right ? 1 : 0;
    std::vector<short> kept(static_cast<std::size_t>(channels * ChunkFrames));
    for (;;) {
        const int read = input->ReadFrames(stereo);
        if (bothChannels) {
            std::copy_n(stereo.begin(), 2 * std::max(read, 0), kept.begin());
        } else {
            // Samples lie left, right, left, right: for the right channel, frame 3 is stereo[2 * 3
            // + 1], the eighth sample.
            for (int i = 0; i < read; ++i) {
                kept[i] = stereo[2 * i + offset];
            }
        }
        if (read > 0 && sf_writef_short(output.get(), kept.data(), read) != read) {
            // Saved at once, because the calls that build the message could change errno.
            const int systemError = errno;
            return "writing its sound failed (" +
                   std::string(systemError != 0 ? std::strerror(systemError)
                                                : sf_strerror(output.get())) +
                   ")";
        }
        frames += read;
        if (control != nullptr) {
            // Relaxed order is enough, since the count and the stop flag stand alone and publish
            // no other data. A stop seen after the last chunk still ends the encoding as stopped.
            control->framesRead.store(frames, std::memory_order_relaxed);
            if (control->stop.load(std::memory_order_relaxed)) {
                return EncodingStopped;
            }
        }
        // A short chunk is the last one, whether the file ended or reading failed; the reader's
        // error, asked for after the loop, tells which.
        if (read < ChunkFrames) {
            break;
        }
    }
    if (!input->Error().empty()) {
        return "reading its sound \"" + sound.file.string() + "\" failed (" + input->Error() + ")";
    }
    // Closing flushes what the encoder still holds, so a full disk may show only here. errno is
    // cleared first so that an older error is not blamed, and release() keeps the deleter from
    // closing the handle twice.
    errno = 0;
    if (sf_close(output.release()) != 0) {
        const int systemError = errno;
        return "writing its sound failed (" +
               std::string(systemError != 0 ? std::strerror(systemError) : "the encoder failed") +
               ")";
    }
    return {};
}

namespace {

// The stream of `source` opened for decoding, when its header says it is FLAC of `channels` at
// `sampleRate` holding `frames` frames; otherwise null, with what is wrong in `problem`.
SoundFile OpenFittingFlac(SourceCursor& cursor, SF_VIRTUAL_IO& io, std::int32_t sampleRate,
                          std::int64_t frames, int channels, std::string& problem) {
    // Zeroed because libsndfile wants the format field to be 0 when it opens a file for reading.
    SF_INFO info{};
    SoundFile file(sf_open_virtual(&io, SFM_READ, &info, &cursor));
    if (!file) {
        problem =
            "its sound is not FLAC that can be decoded (" + std::string(sf_strerror(nullptr)) + ")";
        return nullptr;
    }
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC) {
        problem = "its sound is not FLAC";
        return nullptr;
    }
    if (info.channels != channels || info.samplerate != sampleRate) {
        problem = "its sound has " + std::to_string(info.channels) + " channels at " +
                  std::to_string(info.samplerate) + " Hz, expected " + std::to_string(channels) +
                  (channels == 1 ? " channel" : " channels") + " at " + std::to_string(sampleRate) +
                  " Hz";
        return nullptr;
    }
    if (info.frames != frames) {
        problem = "its sound says it holds " + std::to_string(info.frames) + " frames of the " +
                  std::to_string(frames) + " the run kept";
        return nullptr;
    }
    return file;
}

// The first error the FLAC decoder met in `file`, in words ("frame crc mismatch"), or empty.
// libsndfile passes over a damaged FLAC frame (a lost sync, a frame whose checksum fails) with
// samples of its own making and leaves sf_error clear: only its log notes the decoder's errors.
std::string DecoderError(SNDFILE* file) {
    // Starts as zeros, so that an empty log reads as an empty string.
    std::vector<char> log(1 << 14);
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    const std::string_view text(log.data());
    constexpr std::string_view Error = "ERROR : ";
    const auto at = text.find(Error);
    if (at == std::string_view::npos) {
        return {};
    }
    // Cuts the first error down to its own line, then drops the decoder's prefix:
    // "FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC" becomes "lost sync".
    std::string status(text.substr(at + Error.size()));
    status = status.substr(0, status.find('\n'));
    constexpr std::string_view Prefix = "FLAC__STREAM_DECODER_ERROR_STATUS_";
    if (status.starts_with(Prefix)) {
        status.erase(0, Prefix.size());
    }
    for (char& c : status) {
        c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Never empty here, since the caller takes an empty string to mean that no error was logged.
    return status.empty() ? std::string("a damaged frame") : status;
}

}  // namespace

std::string CheckFlacHeader(const ByteSource& source, std::int32_t sampleRate, std::int64_t frames,
                            int channels) {
    // Declared before the file and so destroyed after it: the open handle keeps a pointer to this
    // cursor.
    SourceCursor cursor{&source};
    SF_VIRTUAL_IO io{SourceLength, SourceSeek, SourceRead, NoWrite, SourceTell};
    std::string problem;
    const SoundFile file = OpenFittingFlac(cursor, io, sampleRate, frames, channels, problem);
    // Comes before `problem`, because a source that fails makes libsndfile complain of the stream
    // when the stream may be sound.
    if (cursor.readFailed) {
        return "its sound cannot be read from the document";
    }
    return problem;
}

std::string CheckFlacSound(const ByteSource& source, std::int32_t sampleRate, std::int64_t frames,
                           int channels, EncodingControl* control) {
    SourceCursor cursor{&source};
    SF_VIRTUAL_IO io{SourceLength, SourceSeek, SourceRead, NoWrite, SourceTell};
    std::string problem;
    const SoundFile file = OpenFittingFlac(cursor, io, sampleRate, frames, channels, problem);
    if (!file) {
        return cursor.readFailed ? "its sound cannot be read from the document" : problem;
    }
    std::vector<short> samples(static_cast<std::size_t>(channels * ChunkFrames));
    std::int64_t decoded = 0;
    for (;;) {
        const sf_count_t read = sf_readf_short(file.get(), samples.data(), ChunkFrames);
        decoded += std::max<sf_count_t>(read, 0);
        if (control != nullptr) {
            control->framesRead.store(decoded, std::memory_order_relaxed);
            if (control->stop.load(std::memory_order_relaxed)) {
                return EncodingStopped;
            }
        }
        if (read < ChunkFrames) {
            break;
        }
    }
    // The order of these tests matters: a failed read looks like an early end to the decoder, so
    // it is named first, then libsndfile's own error, then the logged ones, and the frame count
    // last.
    if (cursor.readFailed) {
        return "its sound cannot be read from the document";
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        return "its sound does not decode (" + std::string(sf_strerror(file.get())) + ")";
    }
    if (const std::string error = DecoderError(file.get()); !error.empty()) {
        return "its sound does not decode (its FLAC stream is damaged: " + error + ")";
    }
    // The header matched `frames` already; this catches a stream that holds less than it says,
    // such as 40000 decoded frames where the header promises 48000.
    if (decoded != frames) {
        return "its sound does not decode: it holds " + std::to_string(decoded) +
               " frames of the " + std::to_string(frames) + " the run kept";
    }
    return {};
}

std::string CheckFlacFile(const std::filesystem::path& path, std::int32_t sampleRate,
                          std::int64_t frames, int channels, EncodingControl* control) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "its sound \"" + path.string() + "\" cannot be read (" + std::strerror(errno) + ")";
    }
    // pread takes its own offset, so the position lseek left at the end does not matter. Fewer
    // bytes than asked for count as a failure. `fd` is captured by value and has to stay open
    // until the check returns.
    const ByteSource source{::lseek(fd, 0, SEEK_END),
                            [fd](std::int64_t offset, void* into, std::int64_t count) {
                                return ::pread(fd, into, count, offset) == count;
                            }};
    std::string error = CheckFlacSound(source, sampleRate, frames, channels, control);
    ::close(fd);
    return error;
}

// Asks for 16-bit samples as well, which CheckFlacHeader does not compare, and gives only yes or
// no: a file that cannot be opened is simply one that does not fit.
bool FlacHeaderFits(const std::filesystem::path& path, std::int32_t sampleRate, std::int64_t frames,
                    int channels) {
    SF_INFO info{};
    SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
    return file && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC &&
           (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 && info.channels == channels &&
           info.samplerate == sampleRate && info.frames == frames;
}

}  // namespace sonotime
