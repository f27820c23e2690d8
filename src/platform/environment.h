#pragma once
// Environment variables; an unset variable reads as the empty text.

#include <string>

std::string GetEnvironment(const char* name);
