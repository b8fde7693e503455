#pragma once

#include <sndfile.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sonotime::testing {

// Writes `left` as a recording in `format` (SF_FORMAT_*), mono or stereo; the
// right channel of a stereo file holds the inverted signal, which must not matter.
inline void WriteRecording(const std::string& path, const std::vector<std::int16_t>& left,
                           int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, int channels = 2,
                           int sampleRate = 44100) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    }
    std::vector<std::int16_t> samples;
    for (std::int16_t sample : left) {
        samples.push_back(sample);
        if (channels == 2) {
            samples.push_back(static_cast<std::int16_t>(-sample / 2));
        }
    }
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(left.size()));
    sf_close(file);
}

// Writes a WAV file byte by byte, for headers the sound-file library would not
// write: any sample rate, any format tag. `formatExtra` follows the 16 bytes of
// the format chunk's common fields; `data` is the data chunk as it stands.
inline void WriteWavBytes(const std::string& path, std::uint16_t formatTag,
                          std::uint32_t sampleRate, const std::vector<std::uint8_t>& data,
                          const std::vector<std::uint8_t>& formatExtra = {}) {
    std::vector<std::uint8_t> bytes;
    const auto add = [&](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    const auto addText = [&](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
    const std::uint16_t channels = 2;
    const std::uint16_t bitsPerSample = formatTag == 1 ? 16 : 0;
    const std::uint16_t blockAlign = formatTag == 1 ? 4 : 1;
    addText("RIFF");
    add(4 + 8 + 16 + formatExtra.size() + 8 + data.size(), 4);
    addText("WAVE");
    addText("fmt ");
    add(16 + formatExtra.size(), 4);
    add(formatTag, 2);
    add(channels, 2);
    add(sampleRate, 4);
    add(static_cast<std::uint32_t>(std::uint64_t{sampleRate} * blockAlign), 4);
    add(blockAlign, 2);
    add(bitsPerSample, 2);
    bytes.insert(bytes.end(), formatExtra.begin(), formatExtra.end());
    addText("data");
    add(data.size(), 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

// 16-bit stereo silence of `frames` frames, claiming `sampleRate` frames per second.
inline void WriteSilenceAtRate(const std::string& path, std::uint32_t sampleRate, int frames) {
    WriteWavBytes(path, 1, sampleRate,
                  std::vector<std::uint8_t>(4 * static_cast<std::size_t>(frames)));
}

// A WAV whose format tag says MPEG layer 3 but whose data is no MPEG audio.
inline void WriteMpegTaggedWav(const std::string& path) {
    // The MPEG layer 3 format's extra fields: size 12, id, flags, block size,
    // frames per block, codec delay.
    const std::vector<std::uint8_t> mpegFields = {12, 0, 1, 0, 2, 0, 0, 0, 0xA1, 1, 1, 0, 0x71, 5};
    std::vector<std::uint8_t> data(10240);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i);
    }
    WriteWavBytes(path, 0x55, 44100, data, mpegFields);
}

}  // namespace sonotime::testing
