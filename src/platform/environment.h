#pragma once
// Environment variables; an unset variable reads as the empty text.

#include <cstdint>
#include <string>
#include <string_view>

std::string GetEnvironment(const char* name);

// A whole unsigned decimal number, as the program's variables take one:
// digits only (no sign, no blank), within 64 bits. False for anything else.
bool ParseDecimal(std::string_view text, uint64_t& value);
