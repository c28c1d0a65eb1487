// The sections a benchmark reports by: the soundtrack's cue points and the score's names, and the
// section each captured frame is heard in.
#include "piece_sections.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillmere::benchmark {
namespace {

TEST(PieceSections, TwelveFromTheCuePointsNamedAsTheScoreNamesThem) {
    struct Expected {
        const char* name;
        std::uint32_t cue_frame;
    };
    const Expected expected[] = {
        {"intro", 0},
        {"intro, hats", 124'518},
        {"build", 249'036},
        {"build, roll", 373'553},
        {"drop", 498'071},
        {"drop, answer", 622'589},
        {"drop, arpeggio", 747'106},
        {"break", 871'624},
        {"build, roll", 996'142},
        {"drop, high", 1'120'659},
        {"drop, high answer", 1'245'177},
        {"ending", 1'369'695},
    };
    const std::vector<PieceSection> sections = piece_sections();
    ASSERT_EQ(sections.size(), std::size(expected));
    for (std::size_t k = 0; k < sections.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "section " << k);
        EXPECT_EQ(sections[k].name, expected[k].name);
        EXPECT_EQ(sections[k].cue_frame, expected[k].cue_frame);
        EXPECT_DOUBLE_EQ(sections[k].start_seconds, expected[k].cue_frame / 22'050.0);
    }
}

TEST(PieceSections, AFrameBelongsToTheLastSectionItsSoundHasReached) {
    const std::vector<PieceSection> sections = piece_sections();
    struct Case {
        std::uint64_t frame;
        double fps;
        std::size_t section;
    };
    const Case cases[] = {
        {0, 60, 0},
        // Cue 1 at 124,518 / 22,050 s = 5.647 s: frame 338 is heard at 5.633 s, 339 at 5.650 s.
        {338, 60, 0},
        {339, 60, 1},
        {169, 30, 0},
        {170, 30, 1},
        // One frame per sample: the frame on the cue point starts the section, exactly.
        {124'517, 22'050, 0},
        {124'518, 22'050, 1},
        {1'369'694, 22'050, 10},
        {1'369'695, 22'050, 11},
        // The music ends at 67.76 s; the rest of the 75-second run stays in the ending.
        {4'065, 60, 11},
        {4'500, 60, 11},
        {1'000'000, 60, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " at " << c.fps << " fps");
        EXPECT_EQ(section_of_frame(c.frame, c.fps, sections), c.section);
    }
}

}  // namespace
}  // namespace quillmere::benchmark
