#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the arrangement hands the instruments: one struck or held note, and the stereo buffer the
// instruments add their voices into.
namespace soundtrack {

enum class Instrument {
    kick,
    snare,
    clap,
    closed_hat,
    open_hat,
    crash,
    riser,
    sub_bass,
    bass,
    pad,
    pluck,
    lead,
};

struct NoteEvent {
    Instrument instrument = Instrument::kick;
    std::int64_t start_frame = 0;
    std::int64_t gate_frames = 0;  // how long the note is held; drums ring on by themselves
    double pitch = 0.0;            // MIDI note number; drums ignore it
    double velocity = 1.0;         // 0..1
    double pan = 0.0;              // -1 left .. 1 right
    double tone_start = 0.5;       // brightness, 0..1, at the start of the gate...
    double tone_end = 0.5;         // ...and at its end
};

struct StereoBuffer {
    explicit StereoBuffer(std::size_t frame_count) : left(frame_count), right(frame_count) {}

    [[nodiscard]] std::size_t frames() const { return left.size(); }

    std::vector<float> left;
    std::vector<float> right;
};

}  // namespace soundtrack
