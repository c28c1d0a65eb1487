#include "renamed.h"
#include "libm/common/sinf.c"
