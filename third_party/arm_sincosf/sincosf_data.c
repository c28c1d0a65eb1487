#include "renamed.h"
#include "libm/common/sincosf_data.c"
