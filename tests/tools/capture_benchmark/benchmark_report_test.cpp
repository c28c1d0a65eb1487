// The benchmark's report: frames sorted into the piece's sections, the spreads of each share, and
// the two ways of printing them.
#include "benchmark_report.hpp"

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillmere::benchmark {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Splits one CSV line, honouring quotes.
std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// At 10 fps: frames 0 to 2 in the intro, 60 and 61 in "intro, hats" (cue 1 is at 5.647 s), 700
// after the music, in the ending. Each frame's CPU steps are chosen so that the median of their
// sums differs from the sum of their medians.
std::vector<FrameSample> samples() {
    return {
        {0, 100.0, 10.0, 1.0, 1.0, 50.0}, {1, 300.0, 30.0, 1.0, 9.0, 70.0},
        {2, 200.0, 20.0, 5.0, 1.0, 60.0}, {60, 40.0, 2.0, 0.5, 0.5, 20.0},
        {61, 60.0, 4.0, 0.5, 1.5, 30.0},  {700, 500.0, 1.0, 1.0, 1.0, 400.0},
    };
}

TEST(BenchmarkReport, FramesFallIntoTheirSectionsAndEachShareIsSpreadFrameByFrame) {
    const std::vector<PieceSection> sections = piece_sections();
    const std::vector<FrameSample> frames = samples();
    const BenchmarkReport report = build_report(frames, 10.0, sections);

    ASSERT_EQ(report.sections.size(), 3u);  // sections without frames have no row
    const ReportRow& intro = report.sections[0];
    EXPECT_EQ(intro.label, "intro");
    EXPECT_EQ(intro.frames, 3u);
    EXPECT_DOUBLE_EQ(intro.first_seconds, 0.0);
    EXPECT_DOUBLE_EQ(intro.last_seconds, 0.2);
    EXPECT_DOUBLE_EQ(intro.fps, 3 / 0.6);
    EXPECT_DOUBLE_EQ(intro.frame.min, 100.0);
    EXPECT_DOUBLE_EQ(intro.frame.median, 200.0);
    EXPECT_DOUBLE_EQ(intro.frame.max, 300.0);
    // CPU sums 12, 40, 26: median 26, where the steps' medians would add to 20 + 1 + 1 = 22.
    EXPECT_DOUBLE_EQ(intro.cpu.median, 26.0);
    EXPECT_DOUBLE_EQ(intro.cpu.max, 40.0);
    EXPECT_DOUBLE_EQ(intro.update.median, 20.0);
    EXPECT_DOUBLE_EQ(intro.copy.max, 5.0);
    EXPECT_DOUBLE_EQ(intro.record.p99, 9.0);
    EXPECT_DOUBLE_EQ(intro.gpu.median, 60.0);

    EXPECT_EQ(report.sections[1].label, "intro, hats");
    EXPECT_EQ(report.sections[1].frames, 2u);
    EXPECT_DOUBLE_EQ(report.sections[1].fps, 2 / 0.1);
    EXPECT_DOUBLE_EQ(report.sections[1].gpu.median, 25.0);
    EXPECT_EQ(report.sections[2].label, "ending");
    EXPECT_DOUBLE_EQ(report.sections[2].first_seconds, 70.0);

    EXPECT_EQ(report.total.label, "total");
    EXPECT_EQ(report.total.frames, 6u);
    EXPECT_DOUBLE_EQ(report.total.fps, 6 / 1.2);
    EXPECT_DOUBLE_EQ(report.total.frame.min, 40.0);
    EXPECT_DOUBLE_EQ(report.total.frame.max, 500.0);
    EXPECT_DOUBLE_EQ(report.total.last_seconds, 70.0);

    const BenchmarkReport empty = build_report({}, 60.0, sections);
    EXPECT_TRUE(empty.sections.empty());
    EXPECT_EQ(empty.total.frames, 0u);
    EXPECT_DOUBLE_EQ(empty.total.fps, 0.0);
}

TEST(BenchmarkReport, CsvHasOneHeaderAndOneFieldPerColumnWithNamesQuoted) {
    const std::vector<FrameSample> frames = samples();
    const BenchmarkReport report = build_report(frames, 10.0, piece_sections());
    const std::vector<std::string> lines = lines_of(format_report_csv(report));
    ASSERT_EQ(lines.size(), 1u + 3u + 1u);

    const std::vector<std::string> header = csv_fields(lines[0]);
    ASSERT_EQ(header.size(), 5u + 6u * 4u);
    EXPECT_EQ(header[0], "section");
    EXPECT_EQ(header[4], "fps");
    EXPECT_EQ(header[5], "frame_min_ms");
    EXPECT_EQ(header[10], "cpu_median_ms");
    EXPECT_EQ(header[15], "gpu_p99_ms");
    EXPECT_EQ(header[28], "record_max_ms");

    EXPECT_NE(lines[2].find("\"intro, hats\","), std::string::npos) << lines[2];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = csv_fields(lines[i]);
        ASSERT_EQ(fields.size(), header.size()) << lines[i];
    }
    const std::vector<std::string> intro = csv_fields(lines[1]);
    EXPECT_EQ(intro[0], "intro");
    EXPECT_EQ(intro[3], "3");
    EXPECT_DOUBLE_EQ(std::stod(intro[4]), 5.0);
    EXPECT_DOUBLE_EQ(std::stod(intro[6]), 200.0);  // frame median
    EXPECT_DOUBLE_EQ(std::stod(intro[10]), 26.0);  // cpu median
    EXPECT_DOUBLE_EQ(std::stod(intro[14]), 60.0);  // gpu median
    EXPECT_DOUBLE_EQ(std::stod(intro[18]), 20.0);  // update median
    const std::vector<std::string> total = csv_fields(lines.back());
    EXPECT_EQ(total[0], "total");
    EXPECT_EQ(total[3], "6");
}

TEST(BenchmarkReport, TableRowsLineUpUnderTheirHeadings) {
    const std::vector<FrameSample> frames = samples();
    const BenchmarkReport report = build_report(frames, 10.0, piece_sections());
    const std::vector<std::string> lines = lines_of(format_report_table(report));
    // Two tables of two heading lines, three sections and the total, with a blank line between.
    ASSERT_EQ(lines.size(), 2u * 6u + 1u);
    EXPECT_TRUE(lines[6].empty());
    for (const std::size_t first : {std::size_t{0}, std::size_t{7}}) {
        const std::size_t width = lines[first + 1].size();
        for (std::size_t i = first + 1; i < first + 6; ++i) {
            EXPECT_EQ(lines[i].size(), width) << lines[i];
        }
        EXPECT_LE(lines[first].size(), width) << lines[first];
    }
    EXPECT_EQ(lines[2].rfind("intro ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("  200.00 "), std::string::npos) << lines[2];
    EXPECT_EQ(lines[5].rfind("total", 0), 0u);
    EXPECT_NE(lines[0].find("frame time (ms)"), std::string::npos);
    EXPECT_NE(lines[7].find("scene update (ms)"), std::string::npos);
}

}  // namespace
}  // namespace quillmere::benchmark
