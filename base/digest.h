// A 64-bit FNV-1a digest of bytes: enough to tell one file's contents from another's
// (which grid a partial report belongs to), not a protection against forgery.
#pragma once

#include <cstdint>
#include <string_view>

namespace zan {

constexpr uint64_t kDigestStart = 14695981039346656037ull;  // the FNV-1a offset basis

/// The digest of bytes appended to a digest so far (start: kDigestStart).
constexpr uint64_t digest_bytes(std::string_view bytes, uint64_t h = kDigestStart) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;  // the FNV 64-bit prime
  }
  return h;
}

}  // namespace zan
