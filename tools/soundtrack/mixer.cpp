#include "mixer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "dsp_math.hpp"
#include "instruments.hpp"
#include "timeline.hpp"

namespace soundtrack {
namespace {

enum Bus : std::size_t { drums, bass, harmony, lead, BUS_COUNT };

Bus bus_of(Instrument instrument) {
    switch (instrument) {
        case Instrument::kick:
        case Instrument::snare:
        case Instrument::clap:
        case Instrument::closed_hat:
        case Instrument::open_hat:
        case Instrument::crash:
        case Instrument::riser:
            return drums;
        case Instrument::sub_bass:
        case Instrument::bass:
            return bass;
        case Instrument::pad:
        case Instrument::pluck:
            return harmony;
        case Instrument::lead:
            return lead;
    }
    return drums;
}

struct BusSettings {
    double gain;
    double duck_depth;        // how far each kick pushes the bus down, 0..1
    std::int64_t echo_steps;  // 0 for no echo
    double echo_feedback;
    double echo_mix;
};

constexpr std::array<BusSettings, BUS_COUNT> BUS_SETTINGS{{
    {0.62, 0.0, 0, 0.0, 0.0},    // drums
    {0.5, 0.45, 0, 0.0, 0.0},    // bass
    {0.17, 0.55, 6, 0.3, 0.3},   // harmony
    {0.36, 0.3, 3, 0.35, 0.35},  // lead
}};

// Notes start their noise generators from their place in the score, so the same score sounds the
// same.
std::uint32_t noise_seed(std::size_t index) {
    return static_cast<std::uint32_t>(index + 1) * 0x9E3779B9u;
}

// 1 - depth right after each kick, recovering with a 90 ms time constant.
std::vector<float> duck_envelope(std::span<const NoteEvent> notes, std::size_t frames) {
    std::vector<float> envelope(frames, 1.0f);
    std::vector<std::int64_t> kicks;
    for (const NoteEvent& note : notes) {
        if (note.instrument == Instrument::kick) {
            kicks.push_back(note.start_frame);
        }
    }
    std::sort(kicks.begin(), kicks.end());
    const double recovery = decay_factor(0.09, RATE);
    double pushed = 0.0;
    std::size_t next_kick = 0;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        while (next_kick < kicks.size() && kicks[next_kick] <= static_cast<std::int64_t>(frame)) {
            pushed = 1.0;
            ++next_kick;
        }
        envelope[frame] = static_cast<float>(1.0 - pushed);
        pushed *= recovery;
    }
    return envelope;
}

// A ping-pong echo: the left repeat feeds the right one and back, `delay` frames apart.
void add_echo(StereoBuffer& bus, std::size_t delay, double feedback, double mix) {
    std::vector<double> left_line(delay, 0.0);
    std::vector<double> right_line(delay, 0.0);
    std::size_t cursor = 0;
    for (std::size_t frame = 0; frame < bus.frames(); ++frame) {
        const double from_left = left_line[cursor];
        const double from_right = right_line[cursor];
        const double dry_mono =
            0.5 * (static_cast<double>(bus.left[frame]) + static_cast<double>(bus.right[frame]));
        left_line[cursor] = dry_mono + feedback * from_right;
        right_line[cursor] = feedback * from_left;
        bus.left[frame] += static_cast<float>(mix * from_left);
        bus.right[frame] += static_cast<float>(mix * from_right);
        cursor = cursor + 1 == delay ? 0 : cursor + 1;
    }
}

// The last two bars fade to silence along a half cosine, so the recording ends on zero.
double ending_fade(std::int64_t frame, std::int64_t frame_count) {
    const std::int64_t fade_start = frame_count - frame_at_step(2 * STEPS_PER_BAR);
    if (frame < fade_start) {
        return 1.0;
    }
    const double progress =
        static_cast<double>(frame - fade_start) / static_cast<double>(frame_count - 1 - fade_start);
    return 0.5 + 0.5 * sine_cycles(0.25 + 0.5 * std::min(progress, 1.0));
}

std::int16_t to_pcm16(double sample) {
    return static_cast<std::int16_t>(std::lround(sample * 32767.0));
}

}  // namespace

void limit(StereoBuffer& master) {
    constexpr double THRESHOLD = 0.8;
    constexpr double KNEE = 0.7;
    const double recovery = 1.0 - decay_factor(0.25, RATE);
    double gain = 1.0;
    for (std::size_t frame = 0; frame < master.frames(); ++frame) {
        const double left = master.left[frame];
        const double right = master.right[frame];
        const double peak = std::max(std::fabs(left), std::fabs(right));
        const double wanted = peak > THRESHOLD ? THRESHOLD / peak : 1.0;
        gain = wanted < gain ? wanted : gain + (wanted - gain) * recovery;
        // Above the knee, what is left of a peak bends smoothly towards the ceiling.
        const auto shape = [](double x) {
            const double magnitude = std::fabs(x);
            if (magnitude <= KNEE) {
                return x;
            }
            const double room = OUTPUT_CEILING - KNEE;
            const double bent = KNEE + room * soft_clip((magnitude - KNEE) / room);
            return x < 0.0 ? -bent : bent;
        };
        master.left[frame] = static_cast<float>(shape(left * gain));
        master.right[frame] = static_cast<float>(shape(right * gain));
    }
}

std::vector<std::int16_t> mix_piece(std::span<const NoteEvent> notes, std::int64_t frame_count) {
    const auto frames = static_cast<std::size_t>(frame_count);
    std::vector<StereoBuffer> buses(BUS_COUNT, StereoBuffer(frames));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        render_note(notes[i], noise_seed(i), buses[bus_of(notes[i].instrument)]);
    }

    const std::vector<float> duck = duck_envelope(notes, frames);
    StereoBuffer master(frames);
    for (std::size_t bus = 0; bus < BUS_COUNT; ++bus) {
        const BusSettings& settings = BUS_SETTINGS[bus];
        if (settings.echo_steps > 0) {
            add_echo(buses[bus], static_cast<std::size_t>(frame_at_step(settings.echo_steps)),
                     settings.echo_feedback, settings.echo_mix);
        }
        for (std::size_t frame = 0; frame < frames; ++frame) {
            const double ducked =
                1.0 - settings.duck_depth * (1.0 - static_cast<double>(duck[frame]));
            const double gain = settings.gain * ducked;
            master.left[frame] +=
                static_cast<float>(static_cast<double>(buses[bus].left[frame]) * gain);
            master.right[frame] +=
                static_cast<float>(static_cast<double>(buses[bus].right[frame]) * gain);
        }
        buses[bus] = StereoBuffer(0);  // done with it; keep the peak footprint down
    }

    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double fade = ending_fade(static_cast<std::int64_t>(frame), frame_count);
        master.left[frame] = static_cast<float>(static_cast<double>(master.left[frame]) * fade);
        master.right[frame] = static_cast<float>(static_cast<double>(master.right[frame]) * fade);
    }
    limit(master);

    std::vector<std::int16_t> interleaved(2 * frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        interleaved[2 * frame] = to_pcm16(master.left[frame]);
        interleaved[2 * frame + 1] = to_pcm16(master.right[frame]);
    }
    return interleaved;
}

}  // namespace soundtrack
