#include "progress_report.hpp"

#include <cmath>

namespace quillmere::tools {
namespace {

constexpr std::int64_t TERMINAL_INTERVAL_NANOSECONDS = 100'000'000;
constexpr std::int64_t LINE_INTERVAL_NANOSECONDS = 5'000'000'000;
constexpr std::size_t BAR_WIDTH = 30;

std::string minutes_and_seconds(double seconds) {
    const auto whole = static_cast<long long>(std::llround(seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

std::string progress_text(std::uint64_t done, std::uint64_t total, double elapsed_seconds) {
    const int digits = static_cast<int>(std::to_string(total).size());
    const double percent =
        total == 0 ? 100.0 : 100.0 * static_cast<double>(done) / static_cast<double>(total);
    char text[160];
    std::snprintf(text, sizeof text, "%*llu/%llu frames  %5.1f%%", digits,
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                  percent);
    std::string line = text;
    if (elapsed_seconds >= 1.0 && done > 0) {
        const double fps = static_cast<double>(done) / elapsed_seconds;
        const double left = static_cast<double>(total - done) / fps;
        std::snprintf(text, sizeof text, "  %.1f fps  %s left", fps,
                      minutes_and_seconds(left).c_str());
        line += text;
    }
    return line;
}

std::string progress_bar(std::uint64_t done, std::uint64_t total, double elapsed_seconds,
                         std::size_t width) {
    const std::size_t filled = total == 0 ? width
                                          : static_cast<std::size_t>(static_cast<double>(width) *
                                                                     static_cast<double>(done) /
                                                                     static_cast<double>(total));
    return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " +
           progress_text(done, total, elapsed_seconds);
}

ProgressReport::ProgressReport(std::uint64_t total, bool terminal, std::FILE* out,
                               const platform::Clock& clock)
    : total_(total), terminal_(terminal), out_(out), clock_(clock), start_(clock.now()) {}

void ProgressReport::frame_started(std::uint64_t) {}

void ProgressReport::frame_finished(std::uint64_t frame, bool) {
    const platform::Instant now = clock_.now();
    const std::uint64_t done = frame + 1;
    const std::int64_t interval =
        terminal_ ? TERMINAL_INTERVAL_NANOSECONDS : LINE_INTERVAL_NANOSECONDS;
    const bool last = done == total_;
    if (!last && last_shown_ && now.nanoseconds - last_shown_->nanoseconds < interval) {
        return;
    }
    if (!last && !last_shown_ && now.nanoseconds - start_.nanoseconds < interval) {
        return;
    }
    last_shown_ = now;
    const double elapsed =
        static_cast<double>(now.nanoseconds - start_.nanoseconds) / 1'000'000'000.0;
    if (terminal_) {
        // Erase to the end of the line: the text can get shorter.
        std::fprintf(out_, "\r%s\x1b[K", progress_bar(done, total_, elapsed, BAR_WIDTH).c_str());
    } else {
        std::fprintf(out_, "%s\n", progress_text(done, total_, elapsed).c_str());
    }
    std::fflush(out_);
}

void ProgressReport::finish() {
    if (terminal_ && last_shown_) {
        std::fputc('\n', out_);
        std::fflush(out_);
    }
}

}  // namespace quillmere::tools
