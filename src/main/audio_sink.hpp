#pragma once

namespace quillmere::shell {

// The playback sink as the event handler sees it: a linear gain that the audio thread applies to
// every sample (0.0 silent, 1.0 as recorded).
class AudioSink {
  public:
    virtual ~AudioSink() = default;
    virtual void set_volume(float volume) = 0;
};

}  // namespace quillmere::shell
