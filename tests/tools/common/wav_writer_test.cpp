/*
 * Checks the bytes encode_wav returns, with and without cue points, by reading fields back at
 * fixed offsets. Two small readers fetch numbers and four-letter tags from the buffer; the tests
 * first assert its total size, so that the reads after it stay within bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "wav_writer.hpp"

namespace quillmere::tools {
namespace {

// Starts at the last byte, the most significant, and shifts each earlier one in below it: FE FF
// with width 2 gives 0xFF, then 0xFFFE. The width is at most 4, or high bytes would be shifted
// out.
std::uint32_t read_le(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i > 0; --i) {
        value = (value << 8) | bytes[offset + i - 1];
    }
    return value;
}

std::string_view read_tag(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return {reinterpret_cast<const char*>(bytes.data() + offset), 4};
}

TEST(WavWriter, WritesSamplesLittleEndianInterleavedAndSizesEveryChunk) {
    const std::int16_t samples[] = {1, -2, 32767, -32768};
    const CuePoint cues[] = {{0, 0}, {7, 1}};
    const std::vector<std::uint8_t> bytes =
        encode_wav({.channels = 2, .sample_rate = 22'050}, samples, cues);
    // 44 bytes of headers, 8 of samples, 12 for the cue chunk's tag, size and count, and 24 for
    // each of two points: 112. The RIFF size leaves out its own tag and size field, so it is 104.
    ASSERT_EQ(bytes.size(), 44u + 8u + 12u + 2u * 24u);
    EXPECT_EQ(read_le(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(read_le(bytes, 40, 4), 8u);
    const std::uint8_t expected_data[] = {0x01, 0x00, 0xFE, 0xFF, 0xFF, 0x7F, 0x00, 0x80};
    EXPECT_TRUE(std::equal(std::begin(expected_data), std::end(expected_data), bytes.begin() + 44));
    EXPECT_EQ(read_tag(bytes, 52), "cue ");
    EXPECT_EQ(read_le(bytes, 56, 4), 4u + 2u * 24u);
    EXPECT_EQ(read_le(bytes, 64 + 24, 4), 7u);  // second identifier
    EXPECT_EQ(read_le(bytes, 64 + 28, 4), 1u);  // its position
    EXPECT_EQ(read_le(bytes, 64 + 44, 4), 1u);  // its sample offset
}

TEST(WavWriter, TheFormatChunkFollowsTheChannelsAndRateAndNoCuesMeanNoCueChunk) {
    struct Case {
        WavFormat format;
        std::uint32_t byte_rate;
        std::uint16_t block_align;
    };
    const Case cases[] = {
        {{.channels = 2, .sample_rate = 22'050}, 88'200, 4},
        {{.channels = 1, .sample_rate = 48'000}, 96'000, 2},
        {{.channels = 6, .sample_rate = 44'100}, 529'200, 12},
    };
    // Twelve samples divide evenly by 2, 1 and 6 channels, so each case holds whole sample frames.
    // The byte rate is the sample rate times the block alignment: 22,050 * 4 = 88,200.
    const std::int16_t samples[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.channels << " channels");
        const std::vector<std::uint8_t> bytes = encode_wav(c.format, samples);
        ASSERT_EQ(bytes.size(), 44u + sizeof samples);
        EXPECT_EQ(read_tag(bytes, 0), "RIFF");
        EXPECT_EQ(read_le(bytes, 4, 4), 36u + sizeof samples);
        EXPECT_EQ(read_tag(bytes, 8), "WAVE");
        EXPECT_EQ(read_tag(bytes, 12), "fmt ");
        EXPECT_EQ(read_le(bytes, 16, 4), 16u);
        EXPECT_EQ(read_le(bytes, 20, 2), 1u);  // integer PCM
        EXPECT_EQ(read_le(bytes, 22, 2), c.format.channels);
        EXPECT_EQ(read_le(bytes, 24, 4), c.format.sample_rate);
        EXPECT_EQ(read_le(bytes, 28, 4), c.byte_rate);
        EXPECT_EQ(read_le(bytes, 32, 2), c.block_align);
        EXPECT_EQ(read_le(bytes, 34, 2), 16u);
        EXPECT_EQ(read_tag(bytes, 36), "data");
        EXPECT_EQ(read_le(bytes, 40, 4), sizeof samples);
    }
}

}  // namespace
}  // namespace quillmere::tools
