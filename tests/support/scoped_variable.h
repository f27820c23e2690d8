#pragma once
// Sets or clears an environment variable for one test, then puts back what
// was there before.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

struct ScopedVariable {
  std::string name;
  std::optional<std::string> saved;

  // Remembers the variable; Set and Clear change it.
  explicit ScopedVariable(std::string variable) : name(std::move(variable)) {
    if (const char* value = std::getenv(name.c_str())) saved = value;
  }
  // Sets it to value, or clears it when there is none.
  ScopedVariable(std::string variable, std::optional<std::string> value)
      : ScopedVariable(std::move(variable)) {
    if (value) {
      Set(*value);
    } else {
      Clear();
    }
  }
  ~ScopedVariable() {
    if (saved) {
      setenv(name.c_str(), saved->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

  void Set(const std::string& value) const { setenv(name.c_str(), value.c_str(), 1); }
  void Clear() const { unsetenv(name.c_str()); }
};
