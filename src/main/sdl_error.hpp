#pragma once

#include <SDL_error.h>

#include <string>
#include <utility>

#include "common/error.hpp"

namespace quillmere::shell {

// `message`, with the reason SDL gives for the failure it just reported as its cause.
inline Error sdl_error(std::string message) {
    return Error(std::move(message), {SDL_GetError()});
}

}  // namespace quillmere::shell
