#include "main/soundtrack_decoder.hpp"

#include <SDL_audio.h>
#include <SDL_error.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "main/sdl_error.hpp"

namespace quillmere::shell {
namespace {

struct FreeWav {
    void operator()(Uint8* buffer) const { SDL_FreeWAV(buffer); }
};

// The decoded bytes, converted to 16-bit samples in the playback format.
Result<std::vector<std::int16_t>> to_playback_format(const SDL_AudioSpec& audio_format,
                                                     const Uint8* bytes, Uint32 length) {
    SDL_AudioCVT conversion{};
    const int needed =
        SDL_BuildAudioCVT(&conversion, audio_format.format, audio_format.channels,
                          audio_format.freq, AUDIO_S16SYS, PLAYBACK_CHANNELS, PLAYBACK_SAMPLE_RATE);
    if (needed < 0) {
        return fail(sdl_error("cannot convert the decoded audio to the playback format"));
    }
    // SDL converts in place, in a buffer len_mult times the input.
    std::vector<Uint8> work(static_cast<std::size_t>(length) *
                            static_cast<std::size_t>(std::max(1, conversion.len_mult)));
    if (length > 0) {
        std::memcpy(work.data(), bytes, length);
    }
    std::size_t converted_bytes = length;
    if (needed == 1) {
        conversion.buf = work.data();
        conversion.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&conversion) != 0) {
            return fail(sdl_error("cannot convert the decoded audio to the playback format"));
        }
        converted_bytes = static_cast<std::size_t>(conversion.len_cvt);
    }
    // Whole frames only.
    constexpr std::size_t FRAME_BYTES = PLAYBACK_CHANNELS * sizeof(std::int16_t);
    std::vector<std::int16_t> samples(converted_bytes / FRAME_BYTES * PLAYBACK_CHANNELS);
    if (!samples.empty()) {
        std::memcpy(samples.data(), work.data(), samples.size() * sizeof(std::int16_t));
    }
    return samples;
}

}  // namespace

Result<std::unique_ptr<WavDecoder>> WavDecoder::create(BufferedReader reader) {
    SDL_AudioSpec audio_format{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // SDL recognises the format from the bytes and reads the format and data chunks only.
    if (SDL_LoadWAV_RW(reader.rwops(), 0, &audio_format, &buffer, &length) == nullptr) {
        return fail(sdl_error("the audio data is not a WAV file that can be decoded"));
    }
    const std::unique_ptr<Uint8, FreeWav> decoded(buffer);
    // The samples are held whole, several megabytes of them.
    try {
        Result<std::vector<std::int16_t>> samples =
            to_playback_format(audio_format, decoded.get(), length);
        if (!samples) {
            return fail(std::move(samples.error()));
        }
        return std::unique_ptr<WavDecoder>(new WavDecoder(std::move(reader), std::move(*samples)));
    } catch (const std::bad_alloc&) {
        return fail("not enough memory to decode the audio data");
    }
}

std::span<const std::int16_t> WavDecoder::next_samples(std::size_t max_samples) {
    const std::size_t whole_frames = max_samples - max_samples % PLAYBACK_CHANNELS;
    const std::size_t count = std::min(whole_frames, samples_.size() - position_);
    const std::span<const std::int16_t> next(samples_.data() + position_, count);
    position_ += count;
    return next;
}

}  // namespace quillmere::shell
