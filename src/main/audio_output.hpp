#pragma once

#include <SDL_audio.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "common/error.hpp"
#include "main/audio_output_sink.hpp"

union SDL_Event;

namespace quillmere::shell {

// The output stream on the system's default audio device, in that device's default format. SDL
// runs the device on a thread of its own and calls back for every buffer; the callback mixes the
// attached sink in the playback format and has SDL convert it to the device's format.
class AudioOutput {
  public:
    // Opens the default output device and starts it (silent until a sink is attached). Fails
    // when there is no audio driver or device, or SDL cannot convert to the device's format.
    static Result<std::unique_ptr<AudioOutput>> open_default();

    // Closes the device: SDL stops its audio thread and waits for it.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // The format SDL opened the device with.
    [[nodiscard]] const SDL_AudioSpec& device_spec() const { return device_spec_; }

    // SDL reports a playing device's failure only as a removal event. The event loop hands its
    // events here: the removal of this output's device is written to standard error as an output
    // stream error (playback is not restarted). True when the event was that removal.
    bool handle_device_event(const SDL_Event& event) const;

  private:
    friend class PlaybackSink;

    // Frames the sink renders per conversion step: about 23 ms.
    static constexpr std::size_t CHUNK_FRAMES = 512;

    AudioOutput() = default;

    Result<void> attach(PlaybackSink& sink);
    void detach(PlaybackSink& sink);

    static void SDLCALL fill_callback(void* userdata, Uint8* stream, int length);
    void fill(std::span<std::uint8_t> device_buffer);

    bool subsystem_started_ = false;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec device_spec_{};
    SDL_AudioStream* converter_ = nullptr;
    PlaybackSink* sink_ = nullptr;  // changed only under the device lock
    std::array<float, CHUNK_FRAMES * PLAYBACK_CHANNELS> chunk_{};
};

// Writes "an error occurred on output stream: " + error + "\n" to standard error.
void report_output_stream_error(std::string_view error);

}  // namespace quillmere::shell
