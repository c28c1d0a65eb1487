// SDL's window events as the loop's events, over scripted readings of the window: no display.
#include "main/window_event_translation.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillmere::shell {
namespace {

constexpr platform::PixelSize SIZE{1920, 1080};
const WindowReading SHOWN_WINDOW{false, SIZE};
const WindowReading MINIMIZED_WINDOW{true, SIZE};  // SDL keeps the size of a minimised window
const WindowReading ZERO_SIZED_WINDOW{false, {0, 0}};

struct WindowStep {
    SDL_WindowEventID event;
    WindowReading window;
};

struct TranslationCase {
    const char* name;
    std::vector<WindowStep> steps;
    std::vector<std::optional<LoopEvent>> expected;  // one per step
};

const LoopEvent MINIMIZED_RESIZE = Resized{{0, 0}};
const LoopEvent SIZED_RESIZE = Resized{SIZE};

std::string describe(const std::optional<LoopEvent>& event) {
    if (!event) {
        return "nothing";
    }
    if (const auto* resize = std::get_if<Resized>(&*event)) {
        return "resize " + std::to_string(resize->size.width) + "x" +
               std::to_string(resize->size.height);
    }
    return std::holds_alternative<CloseRequested>(*event) ? "close" : "other";
}

// Each case runs on a translator of its own, in order.
TEST(WindowEventTranslation, MinimiseReportsNoAreaAndAnyReturnWithAreaEndsIt) {
    const TranslationCase cases[] = {
        {"restored",
         {{SDL_WINDOWEVENT_MINIMIZED, MINIMIZED_WINDOW}, {SDL_WINDOWEVENT_RESTORED, SHOWN_WINDOW}},
         {MINIMIZED_RESIZE, SIZED_RESIZE}},
        // A return announced by MAXIMIZED, SHOWN, EXPOSED or a focus change alone.
        {"maximised",
         {{SDL_WINDOWEVENT_MINIMIZED, MINIMIZED_WINDOW}, {SDL_WINDOWEVENT_MAXIMIZED, SHOWN_WINDOW}},
         {MINIMIZED_RESIZE, SIZED_RESIZE}},
        {"shown",
         {{SDL_WINDOWEVENT_MINIMIZED, MINIMIZED_WINDOW}, {SDL_WINDOWEVENT_SHOWN, SHOWN_WINDOW}},
         {MINIMIZED_RESIZE, SIZED_RESIZE}},
        {"exposed",
         {{SDL_WINDOWEVENT_MINIMIZED, MINIMIZED_WINDOW}, {SDL_WINDOWEVENT_EXPOSED, SHOWN_WINDOW}},
         {MINIMIZED_RESIZE, SIZED_RESIZE}},
        {"focused",
         {{SDL_WINDOWEVENT_MINIMIZED, MINIMIZED_WINDOW},
          {SDL_WINDOWEVENT_FOCUS_GAINED, SHOWN_WINDOW}},
         {MINIMIZED_RESIZE, SIZED_RESIZE}},
        // The return is one resize (one rebuild), however many events announce it.
        {"returned once",
         {{SDL_WINDOWEVENT_MINIMIZED, MINIMIZED_WINDOW},
          {SDL_WINDOWEVENT_SHOWN, SHOWN_WINDOW},
          {SDL_WINDOWEVENT_EXPOSED, SHOWN_WINDOW},
          {SDL_WINDOWEVENT_MAXIMIZED, SHOWN_WINDOW}},
         {MINIMIZED_RESIZE, SIZED_RESIZE, std::nullopt, std::nullopt}},
        // Events met while the window is still minimised, or still has no area, are no return.
        {"still minimised",
         {{SDL_WINDOWEVENT_MINIMIZED, MINIMIZED_WINDOW},
          {SDL_WINDOWEVENT_HIDDEN, MINIMIZED_WINDOW},
          {SDL_WINDOWEVENT_MAXIMIZED, MINIMIZED_WINDOW},
          {SDL_WINDOWEVENT_SIZE_CHANGED, MINIMIZED_WINDOW},
          {SDL_WINDOWEVENT_SHOWN, SHOWN_WINDOW}},
         {MINIMIZED_RESIZE, std::nullopt, std::nullopt, MINIMIZED_RESIZE, SIZED_RESIZE}},
        {"zero-sized",
         {{SDL_WINDOWEVENT_MINIMIZED, MINIMIZED_WINDOW},
          {SDL_WINDOWEVENT_SHOWN, ZERO_SIZED_WINDOW},
          {SDL_WINDOWEVENT_EXPOSED, SHOWN_WINDOW}},
         {MINIMIZED_RESIZE, std::nullopt, SIZED_RESIZE}},
        // A window that was never minimised is not resized by being shown, exposed or
        // maximised at its size: that would rebuild the swapchain for nothing.
        {"never minimised",
         {{SDL_WINDOWEVENT_SHOWN, SHOWN_WINDOW},
          {SDL_WINDOWEVENT_EXPOSED, SHOWN_WINDOW},
          {SDL_WINDOWEVENT_MAXIMIZED, SHOWN_WINDOW},
          {SDL_WINDOWEVENT_SIZE_CHANGED, SHOWN_WINDOW},
          {SDL_WINDOWEVENT_CLOSE, SHOWN_WINDOW}},
         {std::nullopt, std::nullopt, std::nullopt, SIZED_RESIZE, CloseRequested{}}},
    };
    for (const TranslationCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.steps.size(), c.expected.size());
        WindowEventTranslator translator;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const std::optional<LoopEvent> got =
                translator.translate(c.steps[i].event, c.steps[i].window).event;
            EXPECT_EQ(got, c.expected[i]) << "step " << i << ": " << describe(got) << ", expected "
                                          << describe(c.expected[i]);
        }
    }
}

TEST(WindowEventTranslation, OnlyExposureAsksForARedraw) {
    for (const SDL_WindowEventID event :
         {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_RESTORED,
          SDL_WINDOWEVENT_MAXIMIZED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
        SCOPED_TRACE(static_cast<int>(event));
        WindowEventTranslator translator;
        EXPECT_EQ(translator.translate(event, SHOWN_WINDOW).redraw,
                  event == SDL_WINDOWEVENT_EXPOSED);
    }
}

}  // namespace
}  // namespace quillmere::shell
