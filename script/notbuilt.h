// Calls of the script machine and its opcodes into parts of the engine that
// are not built yet. Each does nothing a player could see and says so in its
// name; the change that builds the real routine replaces its callers here.
#pragma once

#include <cstdint>

#include "screen/notbuilt.h"

// The engine's start-up, scene teardown and game reset reach every
// subsystem's work areas; one routine per subsystem and step, called where
// that step belongs.
// The settings file.
void InitEnvFileNotBuilt();
void WriteEnvFileNotBuilt();
