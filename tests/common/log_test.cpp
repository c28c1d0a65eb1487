/*
 * Checks how a log line is laid out and which records a filter lets through. The layout tests pass
 * the target width and the colour choice as arguments. The filter is shared state of the process,
 * so each filter test calls set_filter before it asks enabled.
 */
#include "common/log.hpp"

#include <gtest/gtest.h>

namespace quillmere::log {
namespace {

TEST(LogRecord, PlainLineHasLevelTargetAndMessage) {
    EXPECT_EQ(format_record(Level::info, "quillmere", "Tolmar #1", 9, false),
              " INFO  quillmere > Tolmar #1\n");
}

TEST(LogRecord, LevelWordsAreFiveCharacters) {
    const std::pair<Level, const char*> cases[] = {
        {Level::error, " ERROR t > m\n"}, {Level::warn, " WARN  t > m\n"},
        {Level::info, " INFO  t > m\n"},  {Level::debug, " DEBUG t > m\n"},
        {Level::trace, " TRACE t > m\n"},
    };
    for (const auto& [level, expected] : cases) {
        EXPECT_EQ(format_record(level, "t", "m", 1, false), expected);
    }
}

TEST(LogRecord, ShortTargetIsPaddedToTheLongestSeen) {
    // The target has 9 characters and the width is 31, so 22 spaces fill it up before the
    // separator.
    EXPECT_EQ(format_record(Level::warn, "quillmere", "m", 31, false),
              " WARN  quillmere                       > m\n");
}

TEST(LogRecord, ColouredLineWrapsLevelInItsColourAndTargetInBold) {
    // The padding of the target comes after the bold ends, while the blank that fills INFO to five
    // characters is inside the colour.
    EXPECT_EQ(format_record(Level::error, "ab", "m", 4, true),
              " \x1b[31mERROR\x1b[0m \x1b[1mab\x1b[0m   > m\n");
    EXPECT_EQ(format_record(Level::info, "ab", "m", 2, true),
              " \x1b[32mINFO \x1b[0m \x1b[1mab\x1b[0m > m\n");
}

TEST(LogFilter, LevelNameEnablesThatLevelAndAbove) {
    set_filter("info");
    EXPECT_TRUE(enabled(Level::error, "quillmere"));
    EXPECT_TRUE(enabled(Level::info, "quillmere::vulkan::device_data"));
    EXPECT_FALSE(enabled(Level::debug, "quillmere"));
}

TEST(LogFilter, TargetDirectiveCoversItsChildrenOnly) {
    set_filter("warn,quillmere::vulkan=trace");
    EXPECT_TRUE(enabled(Level::trace, "quillmere::vulkan::device_data"));
    EXPECT_FALSE(enabled(Level::info, "quillmere"));
    // Shares the letters of quillmere::vulkan but is no child of it, as no :: follows them; it
    // falls back to warn.
    EXPECT_FALSE(enabled(Level::info, "quillmere::vulkanoid"));
}

TEST(LogFilter, OffAndEmptyFilters) {
    set_filter("off");
    EXPECT_FALSE(enabled(Level::error, "quillmere"));
    set_filter("");
    // An empty filter still lets errors through, unlike off.
    EXPECT_TRUE(enabled(Level::error, "quillmere"));
    EXPECT_FALSE(enabled(Level::warn, "quillmere"));
}

}  // namespace
}  // namespace quillmere::log
