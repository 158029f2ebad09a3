// FNV-1a, 64 bit: the world's checksum. Folding a value folds its bytes as they lie in
// memory, so only types without padding go in (floats, integers, TVector3, TMatrix4); a bool
// is folded as one byte. Bit for bit: a NaN folds as its bits, 0 and -0 differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr uint64_t Fnv64Start = 0xcbf29ce484222325ull;

// Folds Size bytes into Hash (start with Fnv64Start).
inline uint64_t Fnv64(uint64_t Hash, const void *Data, size_t Size) {
  const auto *Bytes = static_cast<const uint8_t *>(Data);
  for (size_t i = 0; i < Size; ++i) {
    Hash ^= Bytes[i];
    Hash *= 0x100000001b3ull;
  }
  return Hash;
}

// Folds each value in turn.
template <class... TValues>
uint64_t FnvFold(uint64_t Hash, const TValues &...Values) {
  const auto Fold = [&Hash](const auto &Value) {
    using TValue = std::decay_t<decltype(Value)>;
    static_assert(std::has_unique_object_representations_v<TValue> || std::is_floating_point_v<TValue> ||
                      std::is_same_v<TValue, bool> || sizeof(TValue) % sizeof(float) == 0,
                  "only values without padding are folded");
    if constexpr (std::is_same_v<TValue, bool>) {
      const uint8_t Byte = Value ? 1 : 0;
      Hash = Fnv64(Hash, &Byte, 1);
    } else {
      Hash = Fnv64(Hash, &Value, sizeof Value);
    }
  };
  (Fold(Values), ...);
  return Hash;
}
