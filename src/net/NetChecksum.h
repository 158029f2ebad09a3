// A 64-bit digest of a world's state for the lockstep checksums: FNV-1a over the exact
// bits of every value added, in the order added (so -0 and 0 differ, as they may later).
// Header only, no state beyond the running digest.
#pragma once

#include <bit>
#include <cstdint>

class TNetChecksumBuilder {
 public:
  void Add(uint64_t V, int Bytes = 8) {
    for (int i = 0; i < Bytes; ++i) {
      FSum ^= static_cast<uint8_t>(V >> (8 * i));
      FSum *= 0x100000001B3ull;
    }
  }
  void Add(uint32_t V) { Add(V, 4); }
  void Add(int32_t V) { Add(static_cast<uint32_t>(V), 4); }
  void Add(uint8_t V) { Add(V, 1); }
  void Add(float V) { Add(std::bit_cast<uint32_t>(V), 4); }
  uint64_t Sum() const { return FSum; }

 private:
  uint64_t FSum = 0xCBF29CE484222325ull;
};
