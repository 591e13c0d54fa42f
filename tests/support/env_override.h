// Environment variables set for a test's span.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Sets environment variables for the test's span and puts them back after.
class EnvOverride {
 public:
  explicit EnvOverride(std::vector<std::pair<std::string, std::string>> vars) {
    for (auto& [name, value] : vars) {
      const char* old = getenv(name.c_str());
      saved_.push_back({name, old ? old : "", old != nullptr});
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~EnvOverride() {
    for (const Saved& s : saved_) {
      if (s.had)
        setenv(s.name.c_str(), s.value.c_str(), 1);
      else
        unsetenv(s.name.c_str());
    }
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  struct Saved {
    std::string name, value;
    bool had;
  };
  std::vector<Saved> saved_;
};
