// The JSON writers' buffer. RapidJSON's own allocator hands back null when
// memory runs out, and its writer then writes through that null; this one
// throws std::bad_alloc, which the run's out-of-memory path takes.
#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <new>

struct ThrowingJsonAllocator {
  static const bool kNeedFree = true;
  void* Malloc(size_t size) {
    if (size == 0) return nullptr;
    void* memory = std::malloc(size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
  }
  // On failure the old block stays with its owner, which frees it.
  void* Realloc(void* original, size_t, size_t size) {
    if (size == 0) {
      std::free(original);
      return nullptr;
    }
    void* memory = std::realloc(original, size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
  }
  static void Free(void* memory) { std::free(memory); }
};

using JsonBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, ThrowingJsonAllocator>;

// A writer of `Base` (rapidjson::Writer or PrettyWriter) into a JsonBuffer,
// its own stack of levels on the same allocator.
template <template <typename, typename, typename, typename, unsigned> class Base>
using JsonWriterOf = Base<JsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, ThrowingJsonAllocator,
                          rapidjson::kWriteDefaultFlags>;
