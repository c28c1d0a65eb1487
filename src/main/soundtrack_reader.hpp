#pragma once

#include <SDL_rwops.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "common/error.hpp"

namespace quillmere::shell {

// The decoder reads its input in pieces of at least this many bytes.
inline constexpr std::size_t READER_BUFFER_BYTES = 8192;

// A readable, seekable SDL byte source over bytes in memory, read through a buffer of
// READER_BUFFER_BYTES: small reads are served from the buffer, large ones go straight through.
// The bytes must outlive the reader.
class BufferedReader {
  public:
    static Result<BufferedReader> over(std::span<const std::uint8_t> bytes);

    // The reader as SDL sees it; it stays owned by this object.
    [[nodiscard]] SDL_RWops* rwops() const { return rwops_.get(); }

  private:
    struct Close {
        void operator()(SDL_RWops* rwops) const { SDL_RWclose(rwops); }
    };

    explicit BufferedReader(SDL_RWops* rwops) : rwops_(rwops) {}

    std::unique_ptr<SDL_RWops, Close> rwops_;
};

}  // namespace quillmere::shell
