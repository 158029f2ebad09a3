// Arbitrary bytes as a TGA file: either a texture image of exactly the claimed size or
// "Invalid TGA file", never anything else.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/Textures.h"
#include "platform/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  TMemorySource Source(std::span<const uint8_t>(Data, Size));
  try {
    const TTextureImage Image = ReadTGA(Source);
    const size_t Expected = static_cast<size_t>(Image.Width) * Image.Height * Image.Components;
    if (Image.Pixels.size() != Expected || Expected + 18 > Size) std::abort();
  } catch (const EInvalidOperation &) {
  }
  return 0;
}
