/*
 * Feeds hand-written event lists to an EventHandler and checks what it does to its window, sink,
 * loop and graphics. The fakes append one word per call to a shared Journal, so a single
 * comparison covers both which calls were made and their order. HandlerFixture owns that journal,
 * a clock that moves only when told to, and the handler; deliver() passes events on one at a time.
 * Separate tables cover event handling, what gets destroyed along with the handler, and the
 * fade-in volume. The last test supplies no fatal-error callback and expects the process itself to
 * exit.
 */
#include "main/event_handler.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_clocks.hpp"

namespace quillmere::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr std::int64_t NANOS_PER_SECOND = 1'000'000'000;

// Everything the fakes are asked to do, in order.
using Journal = std::vector<std::string>;

class FakeWindow final : public platform::Window {
  public:
    // A null `releases` means destruction goes unrecorded; a non-null one must outlive the window,
    // because the destructor writes to it.
    FakeWindow(Journal& journal, Journal* releases) : journal_(journal), releases_(releases) {}
    ~FakeWindow() override {
        if (releases_ != nullptr) {
            releases_->emplace_back("window released");
        }
    }
    void request_redraw() override { journal_.emplace_back("redraw"); }
    [[nodiscard]] platform::PixelSize inner_size() const override { return {640, 360}; }
    // FakeGraphics ignores the window it is given, so an error is enough here.
    [[nodiscard]] Result<platform::NativeWindowHandles> native_handles() const override {
        return fail("no window system here");
    }

  private:
    Journal& journal_;
    Journal* releases_;
};

class FakeSink final : public AudioSink {
  public:
    FakeSink(Journal& journal, std::vector<float>& volumes)
        : journal_(journal), volumes_(volumes) {}
    void set_volume(float volume) override {
        journal_.emplace_back("volume");
        // The value goes into its own list, so journals stay comparable as plain words while the
        // fade tests compare exact numbers.
        volumes_.push_back(volume);
    }

  private:
    Journal& journal_;
    std::vector<float>& volumes_;
};

class FakeLoop final : public LoopControl {
  public:
    explicit FakeLoop(Journal& journal) : journal_(journal) {}
    void request_exit() override {
        journal_.emplace_back("exit");
        // Stays set for the life of the loop. A repeated request still adds another "exit" entry,
        // which is how the double-close case can expect two.
        exit_requested_ = true;
    }
    // Leaves no journal entry, so the expected lists do not depend on how often the handler asks.
    [[nodiscard]] bool exiting() const override { return exit_requested_; }

  private:
    Journal& journal_;
    bool exit_requested_ = false;
};

// How the fake graphics behave.
struct GraphicsScript {
    bool creation_fails = false;
    bool frame_fails = false;
    bool close_fails = false;
    bool frame_ends_run = false;            // the run time is over at the first frame
    std::int64_t creation_nanoseconds = 0;  // clock advance while the graphics are created
};

class FakeGraphics final : public Graphics {
  public:
    FakeGraphics(Journal& journal, const GraphicsScript& script, Journal* releases)
        : journal_(journal), script_(script), releases_(releases) {}
    ~FakeGraphics() override {
        if (releases_ != nullptr) {
            releases_->emplace_back("graphics released");
        }
    }

    // The entry is written before the outcome is chosen, so a failing frame still shows up as
    // "frame". Failure wins over ending the run when a script sets both.
    Result<void> frame_step(platform::Window&, LoopControl& loop) override {
        journal_.emplace_back("frame");
        if (script_.frame_fails) {
            return fail("device lost");
        }
        if (script_.frame_ends_run) {
            // The step still returns success, so the handler can learn that the run is over only
            // from the state of the loop.
            loop.request_exit();
        }
        return {};
    }
    Result<void> close() override {
        journal_.emplace_back("close");
        if (script_.close_fails) {
            return fail("wait idle failed");
        }
        return {};
    }
    void mark_resized() override { journal_.emplace_back("resized"); }

  private:
    Journal& journal_;
    GraphicsScript script_;
    Journal* releases_;
};

// A handler wired to fakes that all write into one journal; the window and the graphics also note
// their release in `releases`, which outlives the fixture.
struct HandlerFixture {
    // The creation callback runs later, during an about-to-wait event, so it captures the script
    // by value rather than referring to a parameter that is gone by then. The fatal callback
    // records the message and returns, which lets the failure cases end in a journal entry instead
    // of ending the process.
    explicit HandlerFixture(GraphicsScript script = {}, Journal* releases = nullptr)
        : fade_start(clock.reading),
          loop(journal),
          handler(
              [this, script, releases](platform::Window&) -> Result<std::unique_ptr<Graphics>> {
                  // Logged before the clock moves or an error is returned, so a failed creation
                  // leaves its entry too.
                  journal.emplace_back("create");
                  // Makes creation appear slow: the time passes after fade_start was copied and
                  // before the first volume is set.
                  clock.reading.nanoseconds += script.creation_nanoseconds;
                  if (script.creation_fails) {
                      return fail("no suitable GPU");
                  }
                  return std::make_unique<FakeGraphics>(journal, script, releases);
              },
              clock, fade_start, std::make_unique<FakeSink>(journal, volumes),
              std::make_unique<FakeWindow>(journal, releases),
              [this](const Error& error) { journal.push_back("fatal: " + error.message()); }) {}

    // Does not stop when the loop is exiting, so the cases can check how the handler treats events
    // that arrive after an exit request.
    void deliver(const std::vector<LoopEvent>& events) {
        for (const LoopEvent& event : events) {
            handler.handle_event(event, loop);
        }
    }

    // The declaration order of these members matters. The handler's fakes and callbacks refer to
    // the journal, volumes and clock, and fade_start is copied from the clock, so the handler must
    // stay last: it is then built after everything it uses and destroyed first.
    Journal journal;
    std::vector<float> volumes;
    test::ManualClock clock{{100 * NANOS_PER_SECOND}};
    platform::Instant fade_start;
    FakeLoop loop;
    EventHandler handler;
};

const LoopEvent WAIT = AboutToWait{};
const LoopEvent REDRAW = RedrawRequested{};
const LoopEvent CLOSE = CloseRequested{};
LoopEvent resize(std::uint32_t width, std::uint32_t height) {
    return Resized{{width, height}};
}

// `expected` is the whole journal, so an extra call fails a case just as a missing one does.
struct EventCase {
    const char* name;
    GraphicsScript script;
    std::vector<LoopEvent> events;
    Journal expected;
};

// Each row is read event by event. For WAIT, CLOSE, CLOSE the first event gives "create", the
// second "exit" and "close", and the third only "exit", because the close sequence has already
// run.
TEST(EventHandler, EventsDriveTheGraphicsAsTheirStateAllows) {
    const EventCase cases[] = {
        {"the entry's redraw before any graphics draws nothing", {}, {REDRAW, WAIT}, {"create"}},
        {"first about-to-wait only creates", {}, {WAIT}, {"create"}},
        {"later about-to-waits request a redraw, then set the volume",
         {},
         {WAIT, WAIT, WAIT},
         {"create", "redraw", "volume", "redraw", "volume"}},
        {"one frame per redraw", {}, {WAIT, REDRAW, REDRAW}, {"create", "frame", "frame"}},
        {"resizes before the graphics are ignored and do not minimise",
         {},
         {resize(0, 0), resize(640, 360), WAIT, REDRAW},
         {"create", "frame"}},
        {"a zero width stops drawing, about-to-wait keeps requesting redraws",
         {},
         {WAIT, resize(0, 360), REDRAW, WAIT, REDRAW},
         {"create", "redraw", "volume"}},
        {"a zero height stops drawing", {}, {WAIT, resize(640, 0), REDRAW}, {"create"}},
        {"a non-zero resize after minimising resumes drawing and marks the resize",
         {},
         {WAIT, resize(0, 0), REDRAW, resize(640, 360), REDRAW},
         {"create", "resized", "frame"}},
        {"every non-zero resize marks one, even to the same size",
         {},
         {WAIT, resize(640, 360), resize(640, 360), REDRAW},
         {"create", "resized", "resized", "frame"}},
        {"close before the graphics only requests exit", {}, {CLOSE}, {"exit"}},
        {"no graphics are created once the loop is ending",
         {},
         {CLOSE, WAIT, REDRAW, WAIT},
         {"exit"}},
        {"close after the graphics runs the close sequence",
         {},
         {WAIT, CLOSE},
         {"create", "exit", "close"}},
        {"a second close does not run the close sequence again",
         {},
         {WAIT, CLOSE, CLOSE},
         {"create", "exit", "close", "exit"}},
        {"redraws after a close are ignored, about-to-wait goes on",
         {},
         {WAIT, CLOSE, REDRAW, WAIT},
         {"create", "exit", "close", "redraw", "volume"}},
        {"redraws after the run timed out are ignored",
         {.frame_ends_run = true},
         {WAIT, REDRAW, REDRAW},
         {"create", "frame", "exit"}},
        {"a close after the run timed out still tears down",
         {.frame_ends_run = true},
         {WAIT, REDRAW, CLOSE},
         {"create", "frame", "exit", "exit", "close"}},
        {"a close while minimised tears down",
         {},
         {WAIT, resize(0, 0), CLOSE},
         {"create", "exit", "close"}},
        {"failed creation is fatal",
         {.creation_fails = true},
         {WAIT},
         {"create", "fatal: no suitable GPU"}},
        {"a failed frame is fatal",
         {.frame_fails = true},
         {WAIT, REDRAW},
         {"create", "frame", "fatal: device lost"}},
        {"a failed close sequence is fatal",
         {.close_fails = true},
         {WAIT, CLOSE},
         {"create", "exit", "close", "fatal: wait idle failed"}},
    };
    for (const EventCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A new fixture for each row keeps graphics, minimised state and exit requests from
        // leaking into the next one.
        HandlerFixture fixture(test.script);
        fixture.deliver(test.events);
        EXPECT_THAT(fixture.journal, ElementsAreArray(test.expected));
    }
}

// Destruction is observed through the fakes' destructors. When a frame ends the run and no close
// follows, neither destructor may run, so the expected list is empty; once the close sequence has
// run, the window must go before the graphics.
TEST(EventHandler, ReleasedWithLiveGraphicsKeepsThemAndTheirWindowUntilTheProcessEnds) {
    struct ReleaseCase {
        const char* name;
        GraphicsScript script;
        std::vector<LoopEvent> events;
        Journal released;
    };
    const ReleaseCase cases[] = {
        // The last frame may still be in flight on a surface made on the window.
        {"after the run timed out", {.frame_ends_run = true}, {WAIT, REDRAW}, {}},
        {"after the close sequence", {}, {WAIT, CLOSE}, {"window released", "graphics released"}},
        {"after a close that followed the time-out",
         {.frame_ends_run = true},
         {WAIT, REDRAW, CLOSE},
         {"window released", "graphics released"}},
        {"with no graphics made", {}, {CLOSE}, {"window released"}},
    };
    for (const ReleaseCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Declared outside the inner block so that it survives the fixture, whose end is what
        // triggers the releases being checked.
        Journal released;
        {
            HandlerFixture fixture(test.script, &released);
            fixture.deliver(test.events);
        }
        EXPECT_THAT(released, ElementsAreArray(test.released));
    }
}

TEST(EventHandler, VolumeRisesLinearlyOverTheFadeIn) {
    struct VolumeCase {
        std::int64_t nanoseconds_after_fade_start;
        float volume;
    };
    // The expected volume is the elapsed time divided by three seconds, held between 0 and 1:
    // 750'000'000 ns is a quarter of the way and gives 0.25, while one nanosecond past three
    // seconds still gives 1.
    const VolumeCase cases[] = {
        {-NANOS_PER_SECOND, 0.0f},  // a reading before the fade start counts as no time
        {0, 0.0f},
        {750'000'000, 0.25f},
        {NANOS_PER_SECOND, 0.33333334f},
        {1'500'000'000, 0.5f},
        {2'250'000'000, 0.75f},
        {3 * NANOS_PER_SECOND, 1.0f},
        {3 * NANOS_PER_SECOND + 1, 1.0f},
        {1'000'000 * NANOS_PER_SECOND, 1.0f},
    };
    HandlerFixture fixture;
    // The first about-to-wait only creates the graphics; each later one sets the volume once.
    fixture.deliver({WAIT});
    for (const VolumeCase& test : cases) {
        SCOPED_TRACE(test.nanoseconds_after_fade_start);
        // Set from the fade start rather than advanced, so rows do not depend on each other. The
        // first row moves the clock back from 100 s to 99 s.
        fixture.clock.reading.nanoseconds =
            fixture.fade_start.nanoseconds + test.nanoseconds_after_fade_start;
        // Without this the list would still hold earlier rows' values, and ElementsAre expects
        // exactly one.
        fixture.volumes.clear();
        fixture.deliver({WAIT});
        EXPECT_THAT(fixture.volumes, ElementsAre(test.volume));
    }
}

// Creation moves the clock from 100 s to 103.5 s. The first volume, set at the second
// about-to-wait, is therefore already past the three-second fade.
TEST(EventHandler, SlowCreationMakesTheSoundtrackAudibleAtFullVolume) {
    HandlerFixture fixture({.creation_nanoseconds = 3 * NANOS_PER_SECOND + 500'000'000});
    fixture.deliver({WAIT, WAIT});
    EXPECT_THAT(fixture.volumes, ElementsAre(1.0f));
}

// The two volumes come 1.5 s and 2.25 s after the fade start, giving 0.5 and 0.75. Measured from
// the end of creation they would be 0 and 0.25.
TEST(EventHandler, VolumeIsMeasuredFromTheFadeStartNotFromCreation) {
    HandlerFixture fixture({.creation_nanoseconds = 1'500'000'000});
    fixture.deliver({WAIT, WAIT});
    fixture.clock.reading.nanoseconds += 750'000'000;
    fixture.deliver({WAIT});
    EXPECT_THAT(fixture.volumes, ElementsAre(0.5f, 0.75f));
}

TEST(EventHandlerDeathTest, FatalErrorsEndTheProcessWithStatus101AndTheMessage) {
    // This style runs the test binary again for the child process instead of continuing from a
    // bare fork, so the setup below is executed there as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto failing_creation = [](platform::Window&) -> Result<std::unique_ptr<Graphics>> {
        return fail("no suitable GPU");
    };
    Journal journal;
    std::vector<float> volumes;
    test::ManualClock clock{{100 * NANOS_PER_SECOND}};
    FakeLoop loop(journal);
    // Built without the fixture, which would pass its own fatal callback and keep the process
    // alive.
    EventHandler handler(failing_creation, clock, clock.now(),
                         std::make_unique<FakeSink>(journal, volumes),
                         std::make_unique<FakeWindow>(journal, nullptr));
    // The event is handled in the child process, so this handler and journal stay untouched. The
    // pattern is matched against the child's stderr.
    EXPECT_EXIT(handler.handle_event(AboutToWait{}, loop), ::testing::ExitedWithCode(101),
                "no suitable GPU");
}

}  // namespace
}  // namespace quillmere::shell
