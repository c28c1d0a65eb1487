/*
 * Tests how command-line text becomes numbers: bounded whole numbers, floats and doubles, run
 * lengths in seconds, and pixel sizes. The scalar readers answer with an optional, so a refusal is
 * nullopt without a reason, while the size reader returns a Result whose message is compared word
 * for word. The tests share no state, and each mixes accepted with refused text, so a reader that
 * grows too lenient fails as surely as one that grows too strict.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "number_readers.hpp"

namespace quillmere::tools {
namespace {

TEST(NumberReaders, WholeNumbersTakeTheWholeTextWithinTheirBounds) {
    struct Case {
        std::string_view text;
        std::uint32_t least;
        std::uint32_t most;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"1", 1, 10, 1},
        {"10", 1, 10, 10},
        {"0", 0, 63, 0},
        {"0", 1, 10, std::nullopt},
        {"11", 1, 10, std::nullopt},
        {"4294967295", 1, 4294967295u, 4294967295u},
        {"4294967296", 1, 4294967295u, std::nullopt},  // beyond 32 bits, not wrapped
        {"-1", 0, 10, std::nullopt},
        {"+1", 0, 10, std::nullopt},
        {" 1", 0, 10, std::nullopt},
        {"1 ", 0, 10, std::nullopt},
        {"2.5", 0, 10, std::nullopt},
        {"", 0, 10, std::nullopt},
        {"0x10", 0, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        // The optional is compared as a whole, so "0" within 0 to 63 has to give a zero that is
        // present, which is not equal to nullopt.
        EXPECT_EQ(read_whole(c.text, c.least, c.most), c.expected) << '"' << c.text << '"';
    }
}

TEST(NumberReaders, DecimalsAreFiniteAndCorrectlyRounded) {
    EXPECT_EQ(read_float("0.1"), 0.1f);
    EXPECT_EQ(read_float("-2.5e3"), -2500.0f);
    EXPECT_EQ(read_double("0.1"), 0.1);
    EXPECT_EQ(read_double("20"), 20.0);
    // 2^24 + 1 lies halfway between two floats and rounds to the even one.
    EXPECT_EQ(read_float("16777217"), 16777216.0f);
    // 1e39 is well formed but above the largest float, about 3.4e38, so it is refused rather than
    // turned into infinity; 1e309 does the same for doubles.
    for (const std::string_view refused :
         {"", "nan", "inf", "-inf", "1e39", "1.5x", " 1", "+1", "1,5"}) {
        EXPECT_EQ(read_float(refused), std::nullopt) << '"' << refused << '"';
    }
    for (const std::string_view refused : {"", "nan", "infinity", "1e309", "3.0s"}) {
        EXPECT_EQ(read_double(refused), std::nullopt) << '"' << refused << '"';
    }
}

TEST(NumberReaders, RunSecondsRefuseAnyMinusSignEvenOnZero) {
    EXPECT_EQ(read_run_seconds("0"), 0.0);
    EXPECT_EQ(read_run_seconds("30.5"), 30.5);
    EXPECT_EQ(read_run_seconds("1e1"), 10.0);
    // -0 compares equal to 0, so a check for values below zero would let it through; the sign
    // itself has to be looked at.
    for (const std::string_view refused : {"-0", "-0.0", "-1", "nan", "", "later"}) {
        EXPECT_EQ(read_run_seconds(refused), std::nullopt) << '"' << refused << '"';
    }
}

TEST(NumberReaders, PixelSizesAreWidthByHeightEachWithinTheLargestSide) {
    const Result<PixelSize> size = read_pixel_size("640x360", 16384);
    ASSERT_TRUE(size) << size.error().message();
    EXPECT_EQ(size->width, 640u);
    EXPECT_EQ(size->height, 360u);

    struct Case {
        std::string_view text;
        std::string_view message;
    };
    const Case cases[] = {
        {"640", "expected WIDTHxHEIGHT, such as 1920x1080, not \"640\""},
        {"0x360", "expected WIDTHxHEIGHT, each from 1 to 16384, not \"0x360\""},
        {"16385x10", "expected WIDTHxHEIGHT, each from 1 to 16384, not \"16385x10\""},
        {"640x", "expected WIDTHxHEIGHT, each from 1 to 16384, not \"640x\""},
        {"640x360x2", "expected WIDTHxHEIGHT, each from 1 to 16384, not \"640x360x2\""},
    };
    // A missing x gets the message with an example; with an x present, an empty or out-of-range
    // side gets the range.
    for (const Case& c : cases) {
        const Result<PixelSize> refused = read_pixel_size(c.text, 16384);
        ASSERT_FALSE(refused) << c.text;
        EXPECT_EQ(refused.error().message(), c.message);
    }
}

}  // namespace
}  // namespace quillmere::tools
