/*
 * Runs shell command lines for tests through popen, reads whole files, and quotes words so that
 * RunIn can put a directory into a command line.
 */
#include "tests/support/run.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

std::string ShellQuote(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    // A quote ends the quoted run, adds an escaped quote and opens a new run, so it's becomes
    // 'it'\''s'.
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

int RunIn(const std::string& dir, const std::string& command, std::string* output) {
  std::string line = "cd " + ShellQuote(dir) + " && " + command + " 2>&1";
  FILE* p = popen(line.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    if (output) output->append(buf, n);
  int status = pclose(p);
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
