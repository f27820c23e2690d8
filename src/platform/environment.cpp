#include "platform/environment.h"

#include <cstdlib>

std::string GetEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}
