// Running the real programs from tests.
#pragma once

#include <string>

// Run a shell command line in dir; returns the exit status (-1 when it could
// not run or died by a signal). Standard output and error go to *output when
// given.
int RunIn(const std::string& dir, const std::string& command, std::string* output = nullptr);
// A file's contents, or "" when it cannot be read.
std::string ReadFileText(const std::string& path);
// Quote a word for the shell.
std::string ShellQuote(const std::string& word);
