#pragma once
// A listing line for a file that no listing names, for the sysop to paste.

#include <string>
#include <string_view>
#include <vector>

// `dosName` padded to the 12 columns of a name, a blank and the first line
// of the description; each further line of it a "+" line. Without a
// description, the name alone. Bytes of the listing's code page.
std::vector<std::string> SuggestedListingLines(std::string_view dosName,
                                               const std::vector<std::string>& description);
