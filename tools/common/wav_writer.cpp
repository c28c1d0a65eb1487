/*
 * Encodes 16-bit samples and optional cue points as a WAV file in memory. encode_wav works out the
 * chunk sizes first, because the RIFF header comes before the data it measures, then writes the
 * chunks in order through LittleEndianWriter, which appends to the byte vector. The sizes and the
 * writes must stay in step.
 */
#include "wav_writer.hpp"

#include <string_view>

namespace quillmere::tools {
namespace {

// Splits values by shifting, so the output is little-endian whatever the host's byte order. It
// holds a reference, so the vector must outlive it.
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

}  // namespace

std::vector<std::uint8_t> encode_wav(const WavFormat& format,
                                     std::span<const std::int16_t> interleaved,
                                     std::span<const CuePoint> cue_points) {
    // Bytes per sample frame: 2 channels of 16 bits give 4.
    const auto block_align = static_cast<std::uint16_t>(format.channels * WAV_BITS_PER_SAMPLE / 8);
    const auto data_size = static_cast<std::uint32_t>(interleaved.size() * 2);
    // The 4 is the point count that precedes the records: two points give 4 + 48 = 52, and 60 with
    // the chunk's header.
    const auto cue_size = static_cast<std::uint32_t>(4 + CUE_RECORD_SIZE * cue_points.size());
    const std::uint32_t cue_chunk = cue_points.empty() ? 0 : 8 + cue_size;
    // Counts everything after the first 8 bytes: 100 samples without cues give 4 + 24 + 208 = 236
    // in a file of 244 bytes. Every chunk here has an even size, so no padding byte is needed.
    const std::uint32_t riff_size = 4 + (8 + FMT_CHUNK_SIZE) + (8 + data_size) + cue_chunk;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(8 + riff_size);
    LittleEndianWriter out(bytes);
    out.tag("RIFF");
    out.u32(riff_size);
    out.tag("WAVE");

    out.tag("fmt ");
    out.u32(FMT_CHUNK_SIZE);
    out.u16(FORMAT_INTEGER_PCM);
    out.u16(format.channels);
    out.u32(format.sample_rate);
    // Bytes per second, which the format stores beside the rate and the block size.
    out.u32(format.sample_rate * block_align);
    out.u16(block_align);
    out.u16(WAV_BITS_PER_SAMPLE);

    out.tag("data");
    out.u32(data_size);
    for (const std::int16_t sample : interleaved) {
        // The cast keeps the two's complement bits, so -1 is written as FF FF.
        out.u16(static_cast<std::uint16_t>(sample));
    }

    // Leaves out the whole chunk, matching the zero that riff_size counted for it.
    if (cue_points.empty()) {
        return bytes;
    }
    out.tag("cue ");
    out.u32(cue_size);
    out.u32(static_cast<std::uint32_t>(cue_points.size()));
    // Six 4-byte fields per point, which must add up to CUE_RECORD_SIZE.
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

}  // namespace quillmere::tools
