#include "main/process_environment.hpp"

#include <cstdlib>

namespace quillmere::shell {

void set_environment_variable(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

}  // namespace quillmere::shell
