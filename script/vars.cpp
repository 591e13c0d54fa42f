#include "script/vars.h"

int32_t* g_localVars = nullptr;
int32_t* g_globalVars = nullptr;
uint8_t* g_flagBits = nullptr;
int32_t g_globalCount = 0;
int32_t g_flagCount = 0;
