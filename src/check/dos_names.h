#pragma once
// The names a DOS program can hold: 8.3, one dot at most, none of the
// characters DOS forbids.

#include <string>
#include <string_view>

// Why a host name is no DOS name, or "" when it is one. Case does not
// matter: DOS sees every name in capitals.
std::string WhyNotDosName(std::string_view name);
