/*
 * Empty bodies for the settings-file steps: each returns at once.
 */
#include "script/notbuilt.h"

#include "platform/platform.h"

void InitEnvFileNotBuilt() {}
void WriteEnvFileNotBuilt() {}
