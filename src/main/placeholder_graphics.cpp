#include "main/placeholder_graphics.hpp"

#include <memory>

namespace quillmere::shell {

namespace {

constexpr float RUN_SECONDS = 75.0f;

class PlaceholderGraphics final : public Graphics {
  public:
    explicit PlaceholderGraphics(const platform::Clock& clock)
        : clock_(clock), run_start_(clock.now()) {}

    Result<void> frame_step(platform::Window&, LoopControl& loop) override {
        if (platform::elapsed_between(run_start_, clock_.now()).as_seconds_f32() > RUN_SECONDS) {
            loop.request_exit();
        }
        return {};
    }

    Result<void> close() override { return {}; }
    void mark_resized() override {}

  private:
    const platform::Clock& clock_;
    platform::Instant run_start_;
};

}  // namespace

GraphicsFactory placeholder_graphics_factory(const platform::Clock& clock) {
    return [&clock](platform::Window&) -> Result<std::unique_ptr<Graphics>> {
        return std::make_unique<PlaceholderGraphics>(clock);
    };
}

}  // namespace quillmere::shell
