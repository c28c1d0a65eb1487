#include "main/soundtrack_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "main/sdl_error.hpp"

namespace quillmere::shell {
namespace {

// The bytes in [start, start + filled) of the underlying source are in `bytes`, and the next read
// starts at start + cursor.
struct Buffered {
    SDL_RWops* source = nullptr;
    Sint64 start = 0;
    std::size_t cursor = 0;
    std::size_t filled = 0;
    std::array<std::uint8_t, READER_BUFFER_BYTES> bytes{};

    [[nodiscard]] Sint64 position() const { return start + static_cast<Sint64>(cursor); }
};

Buffered& state_of(SDL_RWops* context) {
    return *static_cast<Buffered*>(context->hidden.unknown.data1);
}

Sint64 SDLCALL buffered_size(SDL_RWops* context) {
    return SDL_RWsize(state_of(context).source);
}

Sint64 SDLCALL buffered_seek(SDL_RWops* context, Sint64 offset, int whence) {
    Buffered& state = state_of(context);
    Sint64 target = 0;
    switch (whence) {
        case RW_SEEK_SET:
            target = offset;
            break;
        case RW_SEEK_CUR:
            target = state.position() + offset;
            break;
        case RW_SEEK_END:
            target = SDL_RWsize(state.source) + offset;
            break;
        default:
            return SDL_SetError("unknown seek origin %d", whence);
    }
    if (target < 0) {
        return SDL_SetError("seek before the start of the data");
    }
    // Within the buffer, only the cursor moves.
    if (target >= state.start && target <= state.start + static_cast<Sint64>(state.filled)) {
        state.cursor = static_cast<std::size_t>(target - state.start);
        return target;
    }
    const Sint64 reached = SDL_RWseek(state.source, target, RW_SEEK_SET);
    if (reached < 0) {
        return reached;
    }
    state.start = reached;
    state.cursor = 0;
    state.filled = 0;
    return reached;
}

size_t SDLCALL buffered_read(SDL_RWops* context, void* destination, size_t size, size_t count) {
    Buffered& state = state_of(context);
    if (size == 0 || count == 0) {
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::size_t wanted = size * count;
    std::size_t copied = 0;
    while (copied < wanted) {
        if (state.cursor == state.filled) {
            const std::size_t left = wanted - copied;
            state.start += static_cast<Sint64>(state.filled);
            state.cursor = 0;
            state.filled = 0;
            if (left >= READER_BUFFER_BYTES) {
                // A large read would only be copied twice through the buffer.
                const std::size_t direct = SDL_RWread(state.source, out + copied, 1, left);
                state.start += static_cast<Sint64>(direct);
                copied += direct;
                break;
            }
            state.filled = SDL_RWread(state.source, state.bytes.data(), 1, state.bytes.size());
            if (state.filled == 0) {
                break;  // end of data
            }
        }
        const std::size_t take = std::min(wanted - copied, state.filled - state.cursor);
        std::memcpy(out + copied, state.bytes.data() + state.cursor, take);
        state.cursor += take;
        copied += take;
    }
    return copied / size;
}

size_t SDLCALL buffered_write(SDL_RWops*, const void*, size_t, size_t) {
    SDL_SetError("the buffered reader is read-only");
    return 0;
}

int SDLCALL buffered_close(SDL_RWops* context) {
    Buffered* state = &state_of(context);
    const int closed = SDL_RWclose(state->source);
    delete state;
    SDL_FreeRW(context);
    return closed;
}

}  // namespace

Result<BufferedReader> BufferedReader::over(std::span<const std::uint8_t> bytes) {
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) {
        return fail(sdl_error("cannot read audio data from memory"));
    }
    SDL_RWops* reader = SDL_AllocRW();
    if (reader == nullptr) {
        SDL_RWclose(source);
        return fail(sdl_error("cannot create a buffered reader"));
    }
    reader->size = &buffered_size;
    reader->seek = &buffered_seek;
    reader->read = &buffered_read;
    reader->write = &buffered_write;
    reader->close = &buffered_close;
    reader->type = SDL_RWOPS_UNKNOWN;
    reader->hidden.unknown.data1 = new Buffered{.source = source};
    return BufferedReader(reader);
}

}  // namespace quillmere::shell
