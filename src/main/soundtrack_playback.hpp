#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "common/error.hpp"
#include "main/audio_output.hpp"
#include "main/audio_output_sink.hpp"

namespace quillmere::shell {

// The soundtrack playing on the default output. The sink goes to the event handler and is
// released with it; the output stays with the entry and is closed after the loop. Members are
// destroyed in reverse order, so a playback released as a whole drops the sink before it closes
// the output.
struct SoundtrackPlayback {
    std::unique_ptr<AudioOutput> output;
    std::unique_ptr<PlaybackSink> sink;
};

// Start-up steps 7 to 10: opens the default output with a sink on it ("stream handle opened"),
// puts a buffered reader over the built-in soundtrack ("buffer created"), decodes it ("decoder
// created"), appends it to the sink and sets the volume to 0.0. Logged under `quillmere`.
[[nodiscard]] Result<SoundtrackPlayback> start_soundtrack();

// The same over any WAV bytes, which must outlive the playback.
[[nodiscard]] Result<SoundtrackPlayback> start_playback(std::span<const std::uint8_t> wav_bytes);

}  // namespace quillmere::shell
