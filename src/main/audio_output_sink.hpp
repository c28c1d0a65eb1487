#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>

#include "common/error.hpp"
#include "main/audio_sink.hpp"

namespace quillmere::shell {

// The one format of playback: interleaved left, right samples at the soundtrack's own rate. The
// audio output converts it to whatever the device plays.
inline constexpr int PLAYBACK_SAMPLE_RATE = 22'050;
inline constexpr int PLAYBACK_CHANNELS = 2;

// Something the sink plays once, front to back: 16-bit samples in the playback format.
class SampleSource {
  public:
    virtual ~SampleSource() = default;

    // The next samples, at most `max_samples` (a whole number of frames); fewer only at the end,
    // and none once the source is exhausted. The span stays valid until the next call.
    virtual std::span<const std::int16_t> next_samples(std::size_t max_samples) = 0;
};

// Adds `source`, scaled by `volume`, into `mix` (16-bit full scale becomes 1.0); `mix` must be at
// least as long as `source`.
void mix_scaled(std::span<const std::int16_t> source, float volume, std::span<float> mix);

class AudioOutput;

// A queue of sources played one after another at a linear volume, into the audio output it is
// attached to. The output's audio thread calls render(); the main thread appends and sets the
// volume. Releasing the sink detaches it first, so playback stops with it.
class PlaybackSink final : public AudioSink {
  public:
    // A sink that is not attached to an output; whoever owns it calls render().
    PlaybackSink() = default;
    ~PlaybackSink() override;
    PlaybackSink(const PlaybackSink&) = delete;
    PlaybackSink& operator=(const PlaybackSink&) = delete;

    // A sink attached to `output`, which then mixes from it; `output` must outlive the sink or
    // be closed first. Fails if the output already plays another sink.
    static Result<std::unique_ptr<PlaybackSink>> attach_to(AudioOutput& output);

    // Queues `source` after those already queued; playback of it begins as soon as they are done.
    void append(std::unique_ptr<SampleSource> source);

    // 0.0 silence, 1.0 the samples as recorded. The one value the audio thread shares.
    void set_volume(float volume) override;
    [[nodiscard]] float volume() const;

    // The next `mix.size() / PLAYBACK_CHANNELS` frames of the queue at the current volume;
    // silence once every source is exhausted. Finished sources leave the queue.
    void render(std::span<float> mix);

  private:
    friend class AudioOutput;

    AudioOutput* output_ = nullptr;
    std::atomic<float> volume_{1.0f};
    std::mutex queue_mutex_;
    std::deque<std::unique_ptr<SampleSource>> queue_;
};

}  // namespace quillmere::shell
