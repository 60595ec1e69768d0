// What the fuzz targets use to report a broken promise: a message and an abort, which libFuzzer
// records as a finding with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace quorvel::fuzz {

inline void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

}  // namespace quorvel::fuzz
