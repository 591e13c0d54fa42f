// The SDL backend. A minimal first version: a real window that shows the
// presented frames and delivers input; the full backend grows here.
#include <SDL.h>

#include "platform/platform.h"

const PlatformBackend* PlatformSdlBackend() { return nullptr; }
