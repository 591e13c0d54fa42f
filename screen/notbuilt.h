// Services the screen asks of its own parts that are not built yet. Each
// does nothing a player could see and says so in its name; the change that
// builds the real routine replaces its callers and removes it from here.
// Every one of them is built now.
#pragma once
