#include "screen/notbuilt.h"
