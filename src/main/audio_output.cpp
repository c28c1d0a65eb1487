#include "main/audio_output.hpp"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "common/standard_error.hpp"
#include "main/sdl_error.hpp"

namespace quillmere::shell {
namespace {

// What the device should be opened with: its own default format where the driver can tell it,
// otherwise the playback format, which SDL may change to anything the device prefers.
SDL_AudioSpec desired_spec() {
    SDL_AudioSpec audio_format{};
#if SDL_VERSION_ATLEAST(2, 24, 0)
    char* name = nullptr;
    if (SDL_GetDefaultAudioInfo(&name, &audio_format, 0) == 0) {
        SDL_free(name);
        audio_format.samples = 0;  // let SDL pick the buffer size for the rate
        return audio_format;
    }
    audio_format = SDL_AudioSpec{};
#endif
    audio_format.freq = PLAYBACK_SAMPLE_RATE;
    audio_format.format = AUDIO_F32SYS;
    audio_format.channels = PLAYBACK_CHANNELS;
    return audio_format;
}

}  // namespace

Result<std::unique_ptr<AudioOutput>> AudioOutput::open_default() {
    std::unique_ptr<AudioOutput> output(new AudioOutput());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return fail(sdl_error("cannot start the audio output"));
    }
    output->subsystem_started_ = true;

    SDL_AudioSpec desired = desired_spec();
    desired.callback = &AudioOutput::fill_callback;
    desired.userdata = output.get();
    // Null name: the system's default output device.
    output->device_ = SDL_OpenAudioDevice(nullptr, 0, &desired, &output->device_spec_,
                                          SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (output->device_ == 0) {
        return fail(sdl_error("cannot open the default audio output device"));
    }
    const SDL_AudioSpec& device = output->device_spec_;
    output->converter_ = SDL_NewAudioStream(AUDIO_F32SYS, PLAYBACK_CHANNELS, PLAYBACK_SAMPLE_RATE,
                                            device.format, device.channels, device.freq);
    if (output->converter_ == nullptr) {
        return fail(sdl_error("cannot convert audio to the output device's format"));
    }
    SDL_PauseAudioDevice(output->device_, 0);
    return output;
}

AudioOutput::~AudioOutput() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
    // A sink that outlives its output must not reach back into it.
    if (sink_ != nullptr) {
        sink_->output_ = nullptr;
    }
    if (converter_ != nullptr) {
        SDL_FreeAudioStream(converter_);
    }
    if (subsystem_started_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

Result<void> AudioOutput::attach(PlaybackSink& sink) {
    SDL_LockAudioDevice(device_);
    const bool taken = sink_ != nullptr;
    if (!taken) {
        sink_ = &sink;
        sink.output_ = this;
    }
    SDL_UnlockAudioDevice(device_);
    if (taken) {
        return fail("the audio output already plays another sink");
    }
    return {};
}

void AudioOutput::detach(PlaybackSink& sink) {
    // Under the device lock the callback is not running, and it will not see the sink again.
    SDL_LockAudioDevice(device_);
    if (sink_ == &sink) {
        sink_ = nullptr;
    }
    sink.output_ = nullptr;
    SDL_UnlockAudioDevice(device_);
}

void SDLCALL AudioOutput::fill_callback(void* userdata, Uint8* stream, int length) {
    static_cast<AudioOutput*>(userdata)->fill(
        std::span<std::uint8_t>(stream, static_cast<std::size_t>(length)));
}

void AudioOutput::fill(std::span<std::uint8_t> device_buffer) {
    const auto wanted = static_cast<int>(device_buffer.size());
    while (SDL_AudioStreamAvailable(converter_) < wanted) {
        if (sink_ != nullptr) {
            sink_->render(chunk_);
        } else {
            chunk_.fill(0.0f);
        }
        if (SDL_AudioStreamPut(converter_, chunk_.data(), static_cast<int>(sizeof(chunk_))) != 0) {
            break;  // out of memory: play what there is and silence
        }
    }
    const int converted = std::max(0, SDL_AudioStreamGet(converter_, device_buffer.data(), wanted));
    std::fill(device_buffer.begin() + converted, device_buffer.end(), device_spec_.silence);
}

bool AudioOutput::handle_device_event(const SDL_Event& event) const {
    if (event.type != SDL_AUDIODEVICEREMOVED || event.adevice.iscapture != 0 ||
        event.adevice.which != device_) {
        return false;
    }
    report_output_stream_error("the audio output device was removed");
    return true;
}

void report_output_stream_error(std::string_view error) {
    std::string line = "an error occurred on output stream: ";
    line += error;
    line += '\n';
    write_standard_error(line);
}

}  // namespace quillmere::shell
