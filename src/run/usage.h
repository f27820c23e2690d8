#pragma once
// Texts of --help and --version.

#include <string>

std::string UsageText();
std::string VersionText();
