#pragma once

namespace quillmere::shell {

// Sets an environment variable of this process, replacing any value it had.
void set_environment_variable(const char* name, const char* value);

// Removes an environment variable of this process, if it is set.
void remove_environment_variable(const char* name);

}  // namespace quillmere::shell
