// The one reset of the whole engine: every subsystem's records back to
// their start state, so a test or a second game in the same process starts
// exactly as the first did.
#pragma once

// Resets from the top layer down, so that each layer's teardown still finds
// the layers below it whole. The platform backend is not touched: it is
// started and stopped by its owner.
void ResetEngineState();
