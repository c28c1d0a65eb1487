// The playback sink's mixing, and the audio output on SDL's disk and dummy drivers: start-up
// logging, silence at volume 0, failures, device removal and release order.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/log.hpp"
#include "main/audio_output.hpp"
#include "main/audio_output_sink.hpp"
#include "main/process_environment.hpp"
#include "main/soundtrack_playback.hpp"

// SDL's audio thread asks for a higher priority over D-Bus, which keeps global state for the life
// of the process by design: only dbus_shutdown() frees it, and SDL leaves that to applications.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by name. The pattern drops just the leaks whose
    // allocation stack passes through libdbus, so others are still reported.
    return "leak:libdbus-1.so\n";
}

namespace quillmere::shell {
namespace {

TEST(MixScaled, AddsEachSampleTimesTheVolumeOnTopOfTheMix) {
    // Holds both ends of the 16-bit range: -32768 scales to exactly -1, while 32767 stays just
    // below 1.
    const std::int16_t source[] = {32'767, -32'768, 16'384, 0, -1, 1'000};
    struct Case {
        float volume;
        float already_there;
    };
    // The non-zero starting values show that the mix is added to and not overwritten: at volume 0
    // the 0.25 must survive, and at volume 1 the sample 16384 turns -0.5 into 0.
    const Case cases[] = {{0.0f, 0.25f}, {0.5f, 0.0f}, {1.0f, -0.5f}, {1.0f / 3.0f, 0.1f}};
    for (const Case& c : cases) {
        std::vector<float> mix(std::size(source), c.already_there);
        mix_scaled(source, c.volume, mix);
        for (std::size_t i = 0; i < std::size(source); ++i) {
            const float expected =
                c.already_there + c.volume * static_cast<float>(source[i]) / 32768.0f;
            EXPECT_NEAR(mix[i], expected, 1e-6f) << "volume " << c.volume << " sample " << i;
        }
    }
}

// A source that hands out a fixed list of samples, a few at a time.
class ListSource final : public SampleSource {
  public:
    explicit ListSource(std::vector<std::int16_t> samples) : samples_(std::move(samples)) {}

    // Hands out the smallest of what is asked for, what is left and LIMIT. Six samples asked for
    // twelve at a time come as 4, then 2, then an empty span. The span points into samples_, so it
    // is valid only as long as this source lives.
    std::span<const std::int16_t> next_samples(std::size_t max_samples) override {
        const std::size_t count = std::min({max_samples, samples_.size() - position_, LIMIT});
        const std::span<const std::int16_t> next(samples_.data() + position_, count);
        position_ += count;
        return next;
    }

  private:
    static constexpr std::size_t LIMIT = 4;  // forces the sink to come back for more
    std::vector<std::int16_t> samples_;
    std::size_t position_ = 0;
};

TEST(PlaybackSink, PlaysItsSourcesInTurnAtTheVolumeAndThenSilence) {
    PlaybackSink sink;
    EXPECT_EQ(sink.volume(), 1.0f);
    sink.append(std::make_unique<ListSource>(std::vector<std::int16_t>{8192, -8192, 16384, 0}));
    sink.append(std::make_unique<ListSource>(
        std::vector<std::int16_t>{4096, 4096, 4096, 4096, 4096, 4096}));
    sink.set_volume(0.5f);

    // The buffer starts at 9.0 so that any sample render leaves untouched shows up; unlike
    // mix_scaled, render has to replace what is there.
    std::vector<float> mix(12, 9.0f);
    sink.render(mix);
    // At volume 0.5, 8192 becomes 8192 / 32768 * 0.5 = 0.125 and 4096 becomes 0.0625. The sources
    // hold 4 + 6 = 10 samples, so the last two of the twelve are silence. These values are exact
    // in a float, which allows comparing with ==.
    const std::vector<float> expected{0.125f,  -0.125f, 0.25f,   0.0f,    0.0625f, 0.0625f,
                                      0.0625f, 0.0625f, 0.0625f, 0.0625f, 0.0f,    0.0f};
    EXPECT_EQ(mix, expected);

    sink.render(mix);
    EXPECT_EQ(mix, std::vector<float>(12, 0.0f)) << "after the end, silence";
}

TEST(PlaybackSink, SilentPlaybackStillMovesThroughTheSource) {
    PlaybackSink sink;
    sink.append(std::make_unique<ListSource>(std::vector<std::int16_t>{1000, 1000, 2000, 2000}));
    sink.set_volume(0.0f);
    // Two samples a call: the silent render uses up the 1000s, so the audible one must deliver the
    // 2000s. A sink that skipped reading at volume 0 would play the 1000s here.
    std::vector<float> mix(2);
    sink.render(mix);
    EXPECT_EQ(mix, std::vector<float>(2, 0.0f));
    sink.set_volume(1.0f);
    sink.render(mix);
    EXPECT_EQ(mix, std::vector<float>(2, 2000.0f / 32768.0f)) << "the second frame, not the first";
}

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    // A copy would put the old values back a second time, possibly over later changes.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        // Undone newest first, so that a variable set twice gets its first value back: going from
        // a to b to c saves a, then b, and restoring b before a ends at a.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                shell::set_environment_variable(it->first.c_str(), it->second->c_str());
            } else {
                shell::remove_environment_variable(it->first.c_str());
            }
        }
    }

    void set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        // The old value is copied before the change, since the pointer from getenv may not outlive
        // it. A variable that was not set is kept as nullopt, so that it is removed afterwards
        // rather than left empty.
        saved_.emplace_back(name, old == nullptr ? std::nullopt : std::optional<std::string>(old));
        shell::set_environment_variable(name.c_str(), value.c_str());
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Builds the expected text with the log's own formatter, so the tests check which messages appear
// and in what order without repeating the layout.
std::string log_line(const char* message) {
    return log::format_record(log::Level::info, "quillmere", message, 9, false);
}

// SDL's disk driver plays into a file, in real time, so a test can listen to the output.
class DiskAudio : public testing::Test {
  protected:
    void SetUp() override {
        output_file_ = testing::TempDir() + "quillmere_disk_audio_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
        // A file left by an earlier run would spoil the size and content checks. The test's name
        // in the path keeps the tests of this fixture off each other's files.
        std::remove(output_file_.c_str());
        environment_.set("SDL_AUDIODRIVER", "disk");
        environment_.set("SDL_DISKAUDIOFILE", output_file_);
        // The log's settings are global, so they are set afresh here; the tests compare whole
        // captured lines, which an earlier test could otherwise alter.
        log::set_filter("info");
        log::set_colored(false);
        log::reset_padding();
        // The disk driver announces itself through SDL's log, on standard error.
        SDL_LogGetOutputFunction(&sdl_log_, &sdl_log_data_);
        // Tests that capture standard error expect the program's own lines and nothing else, so
        // SDL's messages are dropped until TearDown puts the old function back.
        SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    }
    void TearDown() override {
        SDL_LogSetOutputFunction(sdl_log_, sdl_log_data_);
        std::remove(output_file_.c_str());
    }

    // What the device wrote; on Windows the driver holds the file open for itself alone, so this
    // is read once the output is closed.
    [[nodiscard]] std::vector<char> written() const {
        // A file that cannot be opened reads as empty.
        std::ifstream file(output_file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    [[nodiscard]] std::size_t written_size() const {
        // The overload with an error code does not throw: until the driver has created the file,
        // its size counts as 0.
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(output_file_, error);
        return error ? 0 : static_cast<std::size_t>(size);
    }

    // Waits until the device has written at least `bytes` more than now, and returns the size it
    // had then; nothing if it never does.
    [[nodiscard]] std::optional<std::size_t> wait_for_more_output(std::size_t bytes) const {
        // Measured on entry, so each call waits for fresh output, however much is already in the
        // file.
        const std::size_t before = written_size();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (written_size() < before + bytes) {
            if (std::chrono::steady_clock::now() > give_up) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return written_size();
    }

    // Destroyed with the fixture, after TearDown, which is when the variables get their old values
    // back.
    ScopedEnvironment environment_;
    std::string output_file_;
    SDL_LogOutputFunction sdl_log_ = nullptr;
    void* sdl_log_data_ = nullptr;
};

TEST_F(DiskAudio, StartLogsTheThreeLinesInOrderAndLeavesTheSinkSilent) {
    testing::internal::CaptureStderr();
    Result<SoundtrackPlayback> playback = start_soundtrack();
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(playback) << playback.error().message();
    EXPECT_EQ(logged, log_line("stream handle opened") + log_line("buffer created") +
                          log_line("decoder created"));
    ASSERT_NE(playback->output, nullptr);
    ASSERT_NE(playback->sink, nullptr);
    // A sink made on its own starts at volume 1, so the start-up has to turn it down before
    // anything is heard.
    EXPECT_EQ(playback->sink->volume(), 0.0f);
}

TEST_F(DiskAudio, PlaysSilenceUntilTheVolumeRisesThenTheSoundtrack) {
    Result<SoundtrackPlayback> playback = start_soundtrack();
    ASSERT_TRUE(playback) << playback.error().message();
    // The byte that means silence depends on the device's sample format: 0 for signed and float
    // samples, 0x80 for unsigned 8-bit ones.
    const auto silence = static_cast<char>(playback->output->device_spec().silence);

    // The size is taken before the volume goes up, so all bytes up to it were written at volume 0.
    // What follows may begin with some more silence, which is why the last check asks for just one
    // other byte.
    const std::optional<std::size_t> quiet_size = wait_for_more_output(32 * 1024);
    ASSERT_TRUE(quiet_size);
    playback->sink->set_volume(1.0f);
    ASSERT_TRUE(wait_for_more_output(64 * 1024));

    // Releasing the sink first, then the output, as the program does.
    playback->sink.reset();
    playback->output.reset();
    const std::vector<char> played = written();
    // Guards the iterator below, which would otherwise point past the end of a shorter file.
    ASSERT_GE(played.size(), *quiet_size);
    const auto quiet_end = played.begin() + static_cast<std::ptrdiff_t>(*quiet_size);
    EXPECT_EQ(std::count(played.begin(), quiet_end, silence),
              static_cast<std::ptrdiff_t>(*quiet_size))
        << "nothing may sound at volume 0";
    EXPECT_TRUE(std::any_of(quiet_end, played.end(), [&](char byte) { return byte != silence; }))
        << "the soundtrack is heard once the volume is up";
}

TEST_F(DiskAudio, UnrecognisedDataFailsAfterTheStreamAndTheReaderExist) {
    const std::uint8_t not_wav[] = {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'};
    testing::internal::CaptureStderr();
    Result<SoundtrackPlayback> playback = start_playback(not_wav);
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(playback);
    EXPECT_FALSE(playback.error().causes().empty());
    // The missing "decoder created" line shows that the failure came at the decoding step, after
    // the two before it had passed.
    EXPECT_EQ(logged, log_line("stream handle opened") + log_line("buffer created"));
}

TEST_F(DiskAudio, AnOutputPlaysOneSinkOnly) {
    Result<std::unique_ptr<AudioOutput>> output = AudioOutput::open_default();
    ASSERT_TRUE(output) << output.error().message();
    Result<std::unique_ptr<PlaybackSink>> first = PlaybackSink::attach_to(**output);
    ASSERT_TRUE(first);
    // The first sink is still attached, so this attempt must fail; resetting it gives up its
    // claim.
    EXPECT_FALSE(PlaybackSink::attach_to(**output));
    first->reset();
    EXPECT_TRUE(PlaybackSink::attach_to(**output)) << "a released sink frees the output";
}

TEST_F(DiskAudio, ClosingTheOutputBeforeTheSinkIsSafe) {
    Result<SoundtrackPlayback> playback = start_soundtrack();
    ASSERT_TRUE(playback) << playback.error().message();
    playback->output.reset();
    // With the output gone, changing the volume and releasing the sink must not reach into it. No
    // expectation follows: the test passes by getting to its end without a crash.
    playback->sink->set_volume(1.0f);
    playback->sink.reset();
}

TEST_F(DiskAudio, ReportsTheRemovalOfItsOwnOutputDeviceOnly) {
    Result<std::unique_ptr<AudioOutput>> output = AudioOutput::open_default();
    ASSERT_TRUE(output) << output.error().message();
    // SDL numbers opened devices from 2 upwards; this one's id is not exposed, so find it.
    Uint32 own = 0;
    // An id without an open device reports itself as stopped, so the first one found playing is
    // taken as the output opened above. This relies on open_default leaving the device running and
    // on no other being open.
    for (Uint32 id = 1; id < 16 && own == 0; ++id) {
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) {
            own = id;
        }
    }
    ASSERT_NE(own, 0u);
    struct Case {
        Uint32 type;
        Uint32 which;
        Uint8 capture;
        bool reported;
    };
    // The first case is the one to report. Each of the others differs from it in a single field:
    // another device, a capture device, or an arrival instead of a removal.
    const Case cases[] = {
        {SDL_AUDIODEVICEREMOVED, own, 0, true},
        {SDL_AUDIODEVICEREMOVED, own + 1, 0, false},
        {SDL_AUDIODEVICEREMOVED, own, 1, false},
        {SDL_AUDIODEVICEADDED, own, 0, false},
    };
    for (const Case& c : cases) {
        SDL_Event event{};
        event.adevice.type = c.type;
        event.adevice.which = c.which;
        event.adevice.iscapture = c.capture;
        testing::internal::CaptureStderr();
        const bool reported = (*output)->handle_device_event(event);
        const std::string written_error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(reported, c.reported) << c.type << " " << c.which << " " << int{c.capture};
        EXPECT_EQ(written_error,
                  c.reported ? "an error occurred on output stream: the audio output device was "
                               "removed\n"
                             : "");
    }
}

TEST(NoAudioDriver, StartFailsWithTheAudioLibrarysMessageAndLogsNothing) {
    ScopedEnvironment environment;
    environment.set("SDL_AUDIODRIVER", "no-such-driver");
    // With "info" let through, the empty capture at the end means that start-up failed before its
    // first record, not that the filter hid it.
    log::set_filter("info");
    testing::internal::CaptureStderr();
    Result<SoundtrackPlayback> playback = start_soundtrack();
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(playback);
    ASSERT_EQ(playback.error().causes().size(), 1u);
    EXPECT_NE(playback.error().causes()[0].find("no-such-driver"), std::string::npos)
        << playback.error().causes()[0];
    EXPECT_EQ(logged, "");
}

}  // namespace
}  // namespace quillmere::shell
