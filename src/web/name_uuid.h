#pragma once
// Name-based UUIDs (RFC 4122 version 5: SHA-1 of a namespace and a name),
// for ids that stay the same from one run to the next.

#include <cstdint>
#include <string>
#include <string_view>

// The 20-byte SHA-1 digest (FIPS 180-4) of the bytes.
std::string Sha1(std::string_view bytes);
// "urn:uuid:xxxxxxxx-xxxx-5xxx-yxxx-xxxxxxxxxxxx" of the name in the URL
// namespace (6ba7b811-9dad-11d1-80b4-00c04fd430c8).
std::string UrlNameUuid(std::string_view name);
