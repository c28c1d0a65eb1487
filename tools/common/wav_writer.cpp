#include "wav_writer.hpp"

#include <string_view>

namespace soundtrack {
namespace {

class LittleEndianWriter {
  public:
    explicit LittleEndianWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    void tag(std::string_view four_characters) {
        for (const char c : four_characters) {
            bytes_.push_back(static_cast<std::uint8_t>(c));
        }
    }
    void u16(std::uint16_t value) {
        bytes_.push_back(static_cast<std::uint8_t>(value & 0xFFu));
        bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void u32(std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value & 0xFFFFu));
        u16(static_cast<std::uint16_t>(value >> 16));
    }

  private:
    std::vector<std::uint8_t>& bytes_;
};

constexpr std::uint32_t FMT_CHUNK_SIZE = 16;
constexpr std::uint32_t CUE_RECORD_SIZE = 24;
constexpr std::uint16_t FORMAT_INTEGER_PCM = 1;
constexpr std::uint16_t BLOCK_ALIGN = WAV_CHANNELS * WAV_BITS_PER_SAMPLE / 8;

}  // namespace

std::vector<CuePoint> evenly_spaced_cue_points(std::uint32_t frame_count, std::uint32_t count) {
    std::vector<CuePoint> points;
    points.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint64_t scaled = std::uint64_t{k} * frame_count;
        points.push_back({k, static_cast<std::uint32_t>((scaled + count - 1) / count)});
    }
    return points;
}

std::vector<std::uint8_t> encode_wav(std::span<const std::int16_t> interleaved,
                                     std::span<const CuePoint> cue_points) {
    const auto data_size = static_cast<std::uint32_t>(interleaved.size() * 2);
    const auto cue_size = static_cast<std::uint32_t>(4 + CUE_RECORD_SIZE * cue_points.size());
    const std::uint32_t riff_size = 4 + (8 + FMT_CHUNK_SIZE) + (8 + data_size) + (8 + cue_size);

    std::vector<std::uint8_t> bytes;
    bytes.reserve(8 + riff_size);
    LittleEndianWriter out(bytes);
    out.tag("RIFF");
    out.u32(riff_size);
    out.tag("WAVE");

    out.tag("fmt ");
    out.u32(FMT_CHUNK_SIZE);
    out.u16(FORMAT_INTEGER_PCM);
    out.u16(WAV_CHANNELS);
    out.u32(WAV_SAMPLE_RATE);
    out.u32(WAV_SAMPLE_RATE * BLOCK_ALIGN);
    out.u16(BLOCK_ALIGN);
    out.u16(WAV_BITS_PER_SAMPLE);

    out.tag("data");
    out.u32(data_size);
    for (const std::int16_t sample : interleaved) {
        out.u16(static_cast<std::uint16_t>(sample));
    }

    out.tag("cue ");
    out.u32(cue_size);
    out.u32(static_cast<std::uint32_t>(cue_points.size()));
    for (const CuePoint& point : cue_points) {
        out.u32(point.identifier);
        out.u32(point.frame);
        out.tag("data");
        out.u32(0);  // chunk start: the one data chunk
        out.u32(0);  // block start: uncompressed, so always 0
        out.u32(point.frame);
    }
    return bytes;
}

}  // namespace soundtrack
