#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/error.hpp"
#include "main/audio_output_sink.hpp"
#include "main/soundtrack_reader.hpp"

namespace quillmere::shell {

// A RIFF/WAVE file decoded by SDL from a reader, held in the playback format (converted when the
// file has another rate, channel count or sample format) and handed to the sink front to back.
class WavDecoder final : public SampleSource {
  public:
    // Takes the reader, which stays with the decoder. Fails when SDL does not recognise the data
    // as a WAV file it can decode, or cannot convert it.
    static Result<std::unique_ptr<WavDecoder>> create(BufferedReader reader);

    std::span<const std::int16_t> next_samples(std::size_t max_samples) override;

    [[nodiscard]] std::size_t frame_count() const { return samples_.size() / PLAYBACK_CHANNELS; }

  private:
    WavDecoder(BufferedReader reader, std::vector<std::int16_t> samples)
        : reader_(std::move(reader)), samples_(std::move(samples)) {}

    BufferedReader reader_;
    std::vector<std::int16_t> samples_;
    std::size_t position_ = 0;
};

}  // namespace quillmere::shell
