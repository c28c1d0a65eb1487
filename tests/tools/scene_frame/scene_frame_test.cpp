/*
 * Tests scene-frame from its parts up to the built tool: clock readings made from seconds, the
 * argument parser, the byte layout of an encoded frame, and runs of the program through a shell.
 * The main run test compares the tool's standard output, and the file it writes with --out, with a
 * frame computed in this process by prepare_frame, update_scene and encode_frame. The parser gets
 * its words from split, while the shell gets the same kind of line as plain text. Floats and bytes
 * are compared exactly, without a tolerance.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fixed_clock.hpp"
#include "scene_frame_arguments.hpp"
#include "scene_frame_output.hpp"
#include "scene_frame_setup.hpp"
#include "vulkan/app/scene/update_scene.hpp"

namespace quillmere::tools {
namespace {

TEST(InstantAtSeconds, GivesReadingsThatConvertToExactlyTheSeconds) {
    // The values include 74.999992, the float just below 75, and 3.3e7, above 2^24, where
    // neighbouring floats are 2 apart. The conversion back has to land on the same float, not on a
    // neighbour.
    const float representable[] = {0.0f,  1e-3f, 0.7f,       1.0f,  4.5f,       4.712389f, 10.0f,
                                   20.0f, 70.0f, 74.999992f, 75.0f, 12345.678f, 1.0e6f,    3.3e7f};
    const platform::Instant start{123'456'789};
    for (float seconds : representable) {
        const std::optional<platform::Instant> reading = instant_at_seconds(start, seconds);
        ASSERT_TRUE(reading) << seconds;
        EXPECT_EQ(platform::elapsed_between(start, *reading).as_seconds_f32(), seconds);
    }
    // 1e-12 has to be refused rather than rounded to zero, and 1e10 rather than cut down to some
    // largest reading: a value without an exact reading gives none.
    const float impossible[] = {-1.0f, std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(), 1e-12f, 1e10f};
    for (float seconds : impossible) {
        EXPECT_FALSE(instant_at_seconds(start, seconds)) << seconds;
    }
}

// Cuts at single spaces and returns views into the line, so the text has to outlive the words. An
// empty line gives no words, a space at the end adds none, and two spaces in a row give an empty
// word.
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        words.push_back(line.substr(0, space));
        line = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    }
    return words;
}

// RejectsWhatItCannotRead cuts this text by character position at both ends, so a change to the
// first or last option, or to the length of its value, changes what those cases test.
constexpr std::string_view FULL =
    "--clock 20.5 --last-elapsed 0.1 --animation-time 4.712389 --fill-ratio 0.01 --width 1920 "
    "--height 1080";

TEST(SceneFrameArguments, ReadsEveryValueExactly) {
    const std::string line = std::string(FULL) + " --out frame.bin --summary";
    const std::vector<std::string_view> words = split(line);
    const Result<SceneFrameArguments> parsed = parse_scene_frame_arguments(words);
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_EQ(parsed->frame.clock, 20.5f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(parsed->frame.last_elapsed),
              std::bit_cast<std::uint32_t>(0.1f));
    EXPECT_EQ(parsed->frame.animation_time, 4.712389f);
    EXPECT_EQ(parsed->frame.fill_ratio, 0.01f);
    EXPECT_EQ(parsed->frame.width, 1920u);
    EXPECT_EQ(parsed->frame.height, 1080u);
    EXPECT_EQ(parsed->out_path, "frame.bin");
    EXPECT_TRUE(parsed->summary);

    const std::vector<std::string_view> plain = split(FULL);
    const Result<SceneFrameArguments> bare = parse_scene_frame_arguments(plain);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->out_path);
    EXPECT_FALSE(bare->summary);
}

TEST(SceneFrameArguments, RejectsWhatItCannotRead) {
    struct Case {
        std::string line;
        std::string_view complaint;
    };
    const std::string full(FULL);
    const Case cases[] = {
        {"", "missing --clock"},
        {"--clock 1 --last-elapsed 0 --animation-time 0 --fill-ratio 1 --width 1",
         "missing --height"},
        {full + " --clock 2", "--clock given twice"},
        {full + " --frames 3", "unknown argument \"--frames\""},
        {full + " --out", "--out needs a value"},
        {"--clock 1.5x" + full.substr(10), "--clock: not a finite number"},
        {"--clock nan" + full.substr(10), "--clock: not a finite number"},
        {"--clock inf" + full.substr(10), "--clock: not a finite number"},
        {"--clock 1e40" + full.substr(10), "--clock: not a finite number"},
        {"--clock -2" + full.substr(10), "--clock: a clock reading is never negative"},
        {full.substr(0, full.size() - 4) + "0", "--height: not a positive whole number"},
        {full.substr(0, full.size() - 4) + "-5", "--height: not a positive whole number"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string_view> words = split(c.line);
        const Result<SceneFrameArguments> parsed = parse_scene_frame_arguments(words);
        ASSERT_FALSE(parsed) << c.line;
        EXPECT_NE(parsed.error().message().find(c.complaint), std::string::npos)
            << c.line << " -> " << parsed.error().message();
    }
}

// The layout is 180 bytes of uniform block, the time at 180, the count at 184, and 80 bytes for
// each record from 188. Two records would make 348 bytes.
TEST(EncodeFrame, WritesTheBlockTheTimeTheCountAndTheRecords) {
    const Result<PreparedFrame> prepared = prepare_frame({20.0f, 20.0f, 1.0f, 1.0f, 800, 600});
    ASSERT_TRUE(prepared);
    PreparedFrame frame = *prepared;
    const scene::UniformBufferObject ubo = scene::update_scene(frame.scene, 800, 600, frame.clock);
    const std::vector<scene::ModelData>& records = frame.scene.instances;
    const std::vector<unsigned char> bytes = encode_frame(ubo, 1.25f, records);

    ASSERT_EQ(bytes.size(), 180u + 4u + 4u + 80u * records.size());
    // The host is little-endian, so each part is its in-memory image.
    EXPECT_EQ(std::memcmp(bytes.data(), &ubo, 180), 0);
    float time = 0.0f;
    std::uint32_t count = 0;
    std::memcpy(&time, bytes.data() + 180, 4);
    std::memcpy(&count, bytes.data() + 184, 4);
    EXPECT_EQ(time, 1.25f);
    EXPECT_EQ(count, records.size());
    EXPECT_EQ(std::memcmp(bytes.data() + 188, records.data(), 80 * records.size()), 0);
}

struct ProcessResult {
    // Stays -1 when the pipe could not be opened or the command did not exit normally, a value
    // outside the exit statuses 0 to 255.
    int status = -1;
    std::string output;
};

std::string read_all(std::FILE* file) {
    std::string content;
    char buffer[1 << 16];
    std::size_t read = 0;
    // fread gives 0 at the end and on an error alike, so an error shows as short content. The
    // length is passed to append, which keeps zero bytes.
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        content.append(buffer, read);
    }
    return content;
}

std::string read_whole_file(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return {};
    }
    std::string content = read_all(file);
    std::fclose(file);
    return content;
}

// The arguments go to the shell as they are, so a path in them needs its own quotes. Error output
// is discarded; messages do not reach the result.
ProcessResult run_scene_frame(const std::string& arguments) {
    const std::string command = "'" SCENE_FRAME_PATH "' " + arguments + " 2>/dev/null";
    ProcessResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    // Reading to the end comes before pclose; closing earlier would lose the output still in the
    // pipe.
    result.output = read_all(pipe);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(SceneFrameTool, WritesTheSameBytesEveryTimeAndWhatTheSceneComputes) {
    const std::string arguments(FULL);
    const ProcessResult first = run_scene_frame(arguments);
    const ProcessResult second = run_scene_frame(arguments);
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(first.output, second.output);

    // The process number keeps test processes that run at the same time from sharing a file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("scene_frame_test_" + std::to_string(::getpid()) + ".bin");
    ASSERT_EQ(run_scene_frame(arguments + " --out '" + file.string() + "'").status, 0);
    const std::string written = read_whole_file(file);
    // Removed before the comparison, so a mismatch leaves no file behind.
    std::filesystem::remove(file);
    EXPECT_EQ(written, first.output);

    // The same frame computed here.
    const Result<PreparedFrame> prepared =
        prepare_frame({20.5f, 0.1f, 4.712389f, 0.01f, 1920, 1080});
    ASSERT_TRUE(prepared);
    PreparedFrame frame = *prepared;
    const scene::UniformBufferObject ubo =
        scene::update_scene(frame.scene, 1920, 1080, frame.clock);
    const std::vector<unsigned char> expected =
        encode_frame(ubo, frame.scene.animation_time, frame.scene.instances);
    EXPECT_EQ(first.output, std::string(expected.begin(), expected.end()));

    const ProcessResult summary = run_scene_frame(arguments + " --summary");
    ASSERT_EQ(summary.status, 0);
    EXPECT_EQ(summary.output, summarize_frame(frame.scene.animation_time, frame.scene.instances));
    // rfind with position 0 looks at the start alone: it gives 0 if the summary begins with the
    // count, npos otherwise.
    EXPECT_EQ(
        summary.output.rfind("count " + std::to_string(frame.scene.instances.size()) + " ", 0), 0u);
}

TEST(SceneFrameTool, BadArgumentsEndWithStatusTwo) {
    // No arguments, an option without its value, and a clock of 1e-12, which is a finite number
    // but has no exact reading.
    const std::string cases[] = {"", "--clock",
                                 "--clock 1e-12 --last-elapsed 0 --animation-time "
                                 "0 --fill-ratio 1 --width 2 --height 2"};
    for (const std::string& arguments : cases) {
        const ProcessResult result = run_scene_frame(arguments);
        EXPECT_EQ(result.status, 2) << arguments;
        EXPECT_TRUE(result.output.empty()) << arguments;
    }
}

}  // namespace
}  // namespace quillmere::tools
