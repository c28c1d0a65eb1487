#pragma once

#include <optional>
#include <string_view>

namespace quillmere::shell {

// Sets an environment variable of this process, replacing any value it had.
void set_environment_variable(const char* name, const char* value);

// Removes an environment variable of this process, if it is set.
void remove_environment_variable(const char* name);

// The value of an environment variable of this process, if it is set. The view lasts until the
// variable is next changed.
[[nodiscard]] std::optional<std::string_view> environment_variable(const char* name);

}  // namespace quillmere::shell
