#include "renamed.h"
#include "libm/common/sincosf.c"
