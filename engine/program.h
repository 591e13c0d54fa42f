// The program's entry.
#pragma once

// Split the command line into the install stem and the caption (which may
// be quoted to hold blanks) into g_window.installStem and g_window.windowCaption.
void ParseCommandLine(const char* commandLine);
// Run the engine with the process's arguments; returns the exit status.
int RunProgram(int argc, char** argv);
