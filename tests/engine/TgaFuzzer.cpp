// Arbitrary bytes as a TGA file: either a texture image of exactly the claimed size or
// "Invalid TGA file", never anything else. An odd first byte puts the accepted 12-byte
// prefix in front of the rest, so the fuzzer spends its time on sizes and pixel data.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/Textures.h"
#include "sim/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::vector<uint8_t> File;
  if (Size > 0 && (Data[0] & 1) != 0) {
    File = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    File.insert(File.end(), Data + 1, Data + Size);
  } else {
    File.assign(Data, Data + Size);
  }
  TMemorySource Source(File);
  try {
    const TTextureImage Image = ReadTGA(Source);
    const size_t Expected = static_cast<size_t>(Image.Width) * Image.Height * Image.Components;
    if (Image.Pixels.size() != Expected || Expected + 18 > File.size()) std::abort();
  } catch (const EInvalidOperation &) {
  }
  return 0;
}
