#include "instruments.hpp"

#include <algorithm>

#include "dsp_blocks.hpp"
#include "timeline.hpp"

namespace soundtrack {
namespace {

struct Frame {
    double left;
    double right;
};

std::int64_t frames_of_seconds(double seconds) {
    return static_cast<std::int64_t>(seconds * RATE);
}

// A linear fade over the last few milliseconds of a voice, so that cutting it off never clicks.
double end_fade(std::int64_t frame, std::int64_t length) {
    constexpr std::int64_t FADE_FRAMES = 220;  // 10 ms
    const std::int64_t left = length - frame;
    return left >= FADE_FRAMES ? 1.0 : static_cast<double>(left) / static_cast<double>(FADE_FRAMES);
}

// Position within the gate, 0..1, for tone sweeps.
double gate_progress(std::int64_t frame, std::int64_t gate) {
    if (gate <= 0) {
        return 1.0;
    }
    return std::min(1.0, static_cast<double>(frame) / static_cast<double>(gate));
}

double tone_at(const NoteEvent& note, std::int64_t frame) {
    const double progress = gate_progress(frame, note.gate_frames);
    return note.tone_start + (note.tone_end - note.tone_start) * progress;
}

// A sine drum whose pitch falls from a click to a low thump.
class KickVoice {
  public:
    KickVoice(const NoteEvent& note, std::uint32_t noise_start)
        : length_(frames_of_seconds(0.42)), velocity_(note.velocity), noise_(noise_start) {}

    [[nodiscard]] std::int64_t length() const { return length_; }

    Frame next(std::int64_t frame) {
        const double frequency = 46.0 + 125.0 * sweep_;
        sweep_ *= SWEEP_DECAY;
        const double body = sine_cycles(phase_.advance(frequency / RATE)) * body_level_;
        body_level_ *= BODY_DECAY;
        const double click = noise_.next() * click_level_;
        click_level_ *= CLICK_DECAY;
        const double sample =
            soft_clip(1.4 * (body + 0.3 * click)) * velocity_ * end_fade(frame, length_);
        return {sample, sample};
    }

  private:
    static inline const double SWEEP_DECAY = decay_factor(0.028, RATE);
    static inline const double BODY_DECAY = decay_factor(0.26, RATE);
    static inline const double CLICK_DECAY = decay_factor(0.0015, RATE);

    std::int64_t length_;
    double velocity_;
    Noise noise_;
    Phase phase_;
    double sweep_ = 1.0;
    double body_level_ = 1.0;
    double click_level_ = 1.0;
};

// A short tone under a burst of high-passed noise.
class SnareVoice {
  public:
    SnareVoice(const NoteEvent& note, std::uint32_t noise_start)
        : length_(frames_of_seconds(0.34)), velocity_(note.velocity), noise_(noise_start) {
        filter_.set(1600.0, 0.8, RATE);
    }

    [[nodiscard]] std::int64_t length() const { return length_; }

    Frame next(std::int64_t frame) {
        const double frequency = 182.0 * (1.0 + 0.35 * tone_sweep_);
        tone_sweep_ *= SWEEP_DECAY;
        const double tone = sine_cycles(phase_.advance(frequency / RATE)) * tone_level_;
        tone_level_ *= TONE_DECAY;
        const double rattle = filter_.process(noise_.next()).high * noise_level_;
        noise_level_ *= NOISE_DECAY;
        const double sample = (0.55 * tone + 0.75 * rattle) * velocity_ * end_fade(frame, length_);
        return {sample, sample};
    }

  private:
    static inline const double SWEEP_DECAY = decay_factor(0.02, RATE);
    static inline const double TONE_DECAY = decay_factor(0.055, RATE);
    static inline const double NOISE_DECAY = decay_factor(0.12, RATE);

    std::int64_t length_;
    double velocity_;
    Noise noise_;
    Phase phase_;
    StateVariableFilter filter_;
    double tone_sweep_ = 1.0;
    double tone_level_ = 1.0;
    double noise_level_ = 1.0;
};

// Three quick noise bursts and a short tail, band-passed: a hand clap.
class ClapVoice {
  public:
    ClapVoice(const NoteEvent& note, std::uint32_t noise_start)
        : length_(frames_of_seconds(0.3)), velocity_(note.velocity), noise_(noise_start) {
        filter_.set(1400.0, 1.6, RATE);
    }

    [[nodiscard]] std::int64_t length() const { return length_; }

    Frame next(std::int64_t frame) {
        constexpr std::int64_t BURST_SPACING = 243;  // 11 ms
        if (frame % BURST_SPACING == 0 && frame <= 2 * BURST_SPACING) {
            level_ = 1.0;
        }
        const double decay = frame > 2 * BURST_SPACING ? TAIL_DECAY : BURST_DECAY;
        const double sample = filter_.process(noise_.next()).band * level_ * 1.6 * velocity_ *
                              end_fade(frame, length_);
        level_ *= decay;
        return {sample, sample};
    }

  private:
    static inline const double BURST_DECAY = decay_factor(0.005, RATE);
    static inline const double TAIL_DECAY = decay_factor(0.09, RATE);

    std::int64_t length_;
    double velocity_;
    Noise noise_;
    StateVariableFilter filter_;
    double level_ = 1.0;
};

// High-passed noise with a fast (closed) or slow (open) decay.
class HatVoice {
  public:
    HatVoice(const NoteEvent& note, std::uint32_t noise_start, bool open)
        : length_(frames_of_seconds(open ? 0.4 : 0.09)),
          velocity_(note.velocity),
          decay_(decay_factor(open ? 0.11 : 0.016, RATE)),
          noise_(noise_start) {
        filter_.set(7200.0, 0.9, RATE);
    }

    [[nodiscard]] std::int64_t length() const { return length_; }

    Frame next(std::int64_t frame) {
        const double sample = 2.0 * filter_.process(noise_.next()).high * level_ * velocity_ *
                              end_fade(frame, length_);
        level_ *= decay_;
        return {sample, sample};
    }

  private:
    std::int64_t length_;
    double velocity_;
    double decay_;
    Noise noise_;
    StateVariableFilter filter_;
    double level_ = 1.0;
};

// A long wash of noise, independent on each side so that it fills the stereo field.
class CrashVoice {
  public:
    CrashVoice(const NoteEvent& note, std::uint32_t noise_start)
        : length_(frames_of_seconds(3.0)),
          velocity_(note.velocity),
          noise_left_(noise_start),
          noise_right_(noise_start ^ 0x5bd1e995u) {
        filter_left_.set(4800.0, 0.7, RATE);
        filter_right_.set(4800.0, 0.7, RATE);
    }

    [[nodiscard]] std::int64_t length() const { return length_; }

    Frame next(std::int64_t frame) {
        const double level = level_ * velocity_ * end_fade(frame, length_);
        level_ *= DECAY;
        return {filter_left_.process(noise_left_.next()).high * level,
                filter_right_.process(noise_right_.next()).high * level};
    }

  private:
    static inline const double DECAY = decay_factor(0.8, RATE);

    std::int64_t length_;
    double velocity_;
    Noise noise_left_;
    Noise noise_right_;
    StateVariableFilter filter_left_;
    StateVariableFilter filter_right_;
    double level_ = 1.0;
};

// Noise through a band-pass that climbs from 400 Hz to 7 kHz while it swells, over the gate.
class RiserVoice {
  public:
    RiserVoice(const NoteEvent& note, std::uint32_t noise_start)
        : gate_(note.gate_frames),
          velocity_(note.velocity),
          noise_left_(noise_start),
          noise_right_(noise_start ^ 0x68e31da4u) {}

    [[nodiscard]] std::int64_t length() const { return gate_; }

    Frame next(std::int64_t frame) {
        const double progress = gate_progress(frame, gate_);
        if (frame % COEFFICIENT_INTERVAL == 0) {
            const double cutoff = 400.0 * power_of_two(4.1 * progress);  // up to ~6.9 kHz
            filter_left_.set(cutoff, 2.2, RATE);
            filter_right_.set(cutoff, 2.2, RATE);
        }
        const double level = progress * progress * velocity_ * end_fade(frame, gate_);
        return {filter_left_.process(noise_left_.next()).band * level,
                filter_right_.process(noise_right_.next()).band * level};
    }

  private:
    static constexpr std::int64_t COEFFICIENT_INTERVAL = 16;

    std::int64_t gate_;
    double velocity_;
    Noise noise_left_;
    Noise noise_right_;
    StateVariableFilter filter_left_;
    StateVariableFilter filter_right_;
};

// A plain sine an octave or two down, for the quiet sections.
class SubBassVoice {
  public:
    explicit SubBassVoice(const NoteEvent& note)
        : gate_seconds_(seconds_of_frames(note.gate_frames)),
          length_(note.gate_frames + frames_of_seconds(ENVELOPE.release)),
          increment_(note_frequency(note.pitch) / RATE),
          velocity_(note.velocity) {}

    [[nodiscard]] std::int64_t length() const { return length_; }

    Frame next(std::int64_t frame) {
        const double envelope = ENVELOPE.level(seconds_of_frames(frame), gate_seconds_);
        const double sample =
            SUB_LEVEL * sine_cycles(phase_.advance(increment_)) * envelope * velocity_;
        return {sample, sample};
    }

  private:
    static constexpr Adsr ENVELOPE{.attack = 0.04, .decay = 0.4, .sustain = 0.85, .release = 0.12};
    // A pure sine carries all its energy in one low partial; this keeps it under the drums.
    static constexpr double SUB_LEVEL = 0.45;

    double gate_seconds_;
    std::int64_t length_;
    double increment_;
    double velocity_;
    Phase phase_;
};

// The drop bass: a sine sub under two slightly detuned saws whose low-pass opens with each note.
class BassVoice {
  public:
    explicit BassVoice(const NoteEvent& note)
        : gate_seconds_(seconds_of_frames(note.gate_frames)),
          length_(note.gate_frames + frames_of_seconds(ENVELOPE.release)),
          increment_(note_frequency(note.pitch) / RATE),
          velocity_(note.velocity),
          brightness_(note.tone_start) {}

    [[nodiscard]] std::int64_t length() const { return length_; }

    Frame next(std::int64_t frame) {
        if (frame % COEFFICIENT_INTERVAL == 0) {
            const double cutoff = 110.0 + (250.0 + 1400.0 * brightness_) * sweep_;
            filter_.set(cutoff, 1.3, RATE);
        }
        sweep_ *= SWEEP_DECAY;
        const double sub = sine_cycles(sub_phase_.advance(increment_));
        const double detuned = increment_ * 1.006;
        const double saws = 0.5 * (saw_wave(saw_phase_.advance(increment_), increment_) +
                                   saw_wave(detuned_phase_.advance(detuned), detuned));
        const double envelope = ENVELOPE.level(seconds_of_frames(frame), gate_seconds_);
        const double sample =
            1.2 * soft_clip(0.75 * sub + 0.7 * filter_.process(saws).low) * envelope * velocity_;
        return {sample, sample};
    }

  private:
    static constexpr std::int64_t COEFFICIENT_INTERVAL = 8;
    static constexpr Adsr ENVELOPE{.attack = 0.004, .decay = 0.25, .sustain = 0.8, .release = 0.04};
    static inline const double SWEEP_DECAY = decay_factor(0.13, RATE);

    double gate_seconds_;
    std::int64_t length_;
    double increment_;
    double velocity_;
    double brightness_;
    Phase sub_phase_;
    Phase saw_phase_;
    Phase detuned_phase_;
    StateVariableFilter filter_;
    double sweep_ = 1.0;
};

// A chord tone: one saw per side, detuned against each other, behind a low-pass that follows the
// note's tone sweep; slow to swell and slow to die.
class PadVoice {
  public:
    explicit PadVoice(const NoteEvent& note)
        : note_(note),
          gate_seconds_(seconds_of_frames(note.gate_frames)),
          length_(note.gate_frames + frames_of_seconds(ENVELOPE.release)),
          increment_left_(note_frequency(note.pitch - 0.07) / RATE),
          increment_right_(note_frequency(note.pitch + 0.07) / RATE) {
        // Start the two sides apart so that the chord does not open with an aligned edge.
        phase_right_.advance(0.37);
    }

    [[nodiscard]] std::int64_t length() const { return length_; }

    Frame next(std::int64_t frame) {
        if (frame % COEFFICIENT_INTERVAL == 0) {
            const double cutoff = 250.0 + 3800.0 * tone_at(note_, frame);
            filter_left_.set(cutoff, 0.8, RATE);
            filter_right_.set(cutoff, 0.8, RATE);
        }
        const double envelope =
            ENVELOPE.level(seconds_of_frames(frame), gate_seconds_) * note_.velocity;
        const double left = saw_wave(phase_left_.advance(increment_left_), increment_left_);
        const double right = saw_wave(phase_right_.advance(increment_right_), increment_right_);
        return {filter_left_.process(left).low * envelope,
                filter_right_.process(right).low * envelope};
    }

  private:
    static constexpr std::int64_t COEFFICIENT_INTERVAL = 32;
    static constexpr Adsr ENVELOPE{.attack = 0.35, .decay = 1.0, .sustain = 0.75, .release = 0.9};

    NoteEvent note_;
    double gate_seconds_;
    std::int64_t length_;
    double increment_left_;
    double increment_right_;
    Phase phase_left_;
    Phase phase_right_;
    StateVariableFilter filter_left_;
    StateVariableFilter filter_right_;
};

// A plucked string: saw and square behind a low-pass that snaps shut.
class PluckVoice {
  public:
    explicit PluckVoice(const NoteEvent& note)
        : length_(note.gate_frames + frames_of_seconds(0.06)),
          increment_(note_frequency(note.pitch) / RATE),
          velocity_(note.velocity),
          brightness_(note.tone_start) {}

    [[nodiscard]] std::int64_t length() const { return length_; }

    Frame next(std::int64_t frame) {
        if (frame % COEFFICIENT_INTERVAL == 0) {
            filter_.set(300.0 + 4200.0 * brightness_ * sweep_, 1.1, RATE);
        }
        sweep_ *= SWEEP_DECAY;
        const double t = phase_.advance(increment_);
        const double raw = saw_wave(t, increment_) + 0.5 * square_wave(t, increment_);
        const double attack = std::min(1.0, static_cast<double>(frame) / 44.0);
        const double sample =
            3.0 * filter_.process(raw).low * level_ * attack * velocity_ * end_fade(frame, length_);
        level_ *= LEVEL_DECAY;
        return {sample, sample};
    }

  private:
    static constexpr std::int64_t COEFFICIENT_INTERVAL = 8;
    static inline const double SWEEP_DECAY = decay_factor(0.09, RATE);
    static inline const double LEVEL_DECAY = decay_factor(0.3, RATE);

    std::int64_t length_;
    double increment_;
    double velocity_;
    double brightness_;
    Phase phase_;
    StateVariableFilter filter_;
    double sweep_ = 1.0;
    double level_ = 1.0;
};

// The melody: square and saw with a delayed vibrato, through a low-pass with a small bite at
// each note's start.
class LeadVoice {
  public:
    explicit LeadVoice(const NoteEvent& note)
        : note_(note),
          gate_seconds_(seconds_of_frames(note.gate_frames)),
          length_(note.gate_frames + frames_of_seconds(ENVELOPE.release)),
          increment_(note_frequency(note.pitch) / RATE) {}

    [[nodiscard]] std::int64_t length() const { return length_; }

    Frame next(std::int64_t frame) {
        const double time = seconds_of_frames(frame);
        if (frame % COEFFICIENT_INTERVAL == 0) {
            const double cutoff = 900.0 + 2600.0 * tone_at(note_, frame) + 1800.0 * bite_;
            filter_.set(cutoff, 1.4, RATE);
        }
        bite_ *= BITE_DECAY;
        const double vibrato_depth = time < 0.18 ? 0.0 : std::min(1.0, (time - 0.18) / 0.2) * 0.005;
        const double increment =
            increment_ * (1.0 + vibrato_depth * sine_cycles(vibrato_.advance(5.5 / RATE)));
        const double t = phase_.advance(increment);
        const double raw = 0.6 * square_wave(t, increment) + 0.4 * saw_wave(t, increment);
        const double envelope = ENVELOPE.level(time, gate_seconds_) * note_.velocity;
        const double sample = filter_.process(raw).low * envelope;
        return {sample, sample};
    }

  private:
    static constexpr std::int64_t COEFFICIENT_INTERVAL = 8;
    static constexpr Adsr ENVELOPE{.attack = 0.01, .decay = 0.25, .sustain = 0.7, .release = 0.09};
    static inline const double BITE_DECAY = decay_factor(0.12, RATE);

    NoteEvent note_;
    double gate_seconds_;
    std::int64_t length_;
    double increment_;
    Phase phase_;
    Phase vibrato_;
    StateVariableFilter filter_;
    double bite_ = 1.0;
};

template <typename Voice>
void mix_voice(Voice voice, const NoteEvent& note, StereoBuffer& bus) {
    // Constant-power pan: quarter of a turn from hard left to hard right.
    const double angle = (note.pan + 1.0) / 8.0;
    const double left_gain = sine_cycles(angle + 0.25);
    const double right_gain = sine_cycles(angle);
    const auto bus_frames = static_cast<std::int64_t>(bus.frames());
    const std::int64_t length = std::min(voice.length(), bus_frames - note.start_frame);
    for (std::int64_t frame = 0; frame < length; ++frame) {
        const Frame sample = voice.next(frame);
        const auto index = static_cast<std::size_t>(note.start_frame + frame);
        bus.left[index] += static_cast<float>(sample.left * left_gain);
        bus.right[index] += static_cast<float>(sample.right * right_gain);
    }
}

}  // namespace

void render_note(const NoteEvent& note, std::uint32_t noise_seed, StereoBuffer& bus) {
    if (note.start_frame < 0) {
        return;
    }
    switch (note.instrument) {
        case Instrument::kick:
            return mix_voice(KickVoice(note, noise_seed), note, bus);
        case Instrument::snare:
            return mix_voice(SnareVoice(note, noise_seed), note, bus);
        case Instrument::clap:
            return mix_voice(ClapVoice(note, noise_seed), note, bus);
        case Instrument::closed_hat:
            return mix_voice(HatVoice(note, noise_seed, false), note, bus);
        case Instrument::open_hat:
            return mix_voice(HatVoice(note, noise_seed, true), note, bus);
        case Instrument::crash:
            return mix_voice(CrashVoice(note, noise_seed), note, bus);
        case Instrument::riser:
            return mix_voice(RiserVoice(note, noise_seed), note, bus);
        case Instrument::sub_bass:
            return mix_voice(SubBassVoice(note), note, bus);
        case Instrument::bass:
            return mix_voice(BassVoice(note), note, bus);
        case Instrument::pad:
            return mix_voice(PadVoice(note), note, bus);
        case Instrument::pluck:
            return mix_voice(PluckVoice(note), note, bus);
        case Instrument::lead:
            return mix_voice(LeadVoice(note), note, bus);
    }
}

}  // namespace soundtrack
