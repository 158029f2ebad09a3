// Feeds arbitrary bytes to the option stream reader. Whatever the bytes, reading either
// succeeds or raises EStreamError, never reads outside the input, never sends a console line
// while loading, and a stream that reads back whole writes out what reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "options/ComponentStream.h"
#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "sim/Exceptions.h"

namespace {

template <class Options>
void Check(const std::vector<uint8_t> &Input) {
  Options Target;
  try {
    Target.LoadFromStream(Input);
  } catch (const EStreamError &) {
    return;
  }
  const std::vector<uint8_t> Written = Target.SaveToStream();
  Options Again;
  Again.LoadFromStream(Written);  // must not raise
  if (Again.SaveToStream() != Written) std::abort();
}

// The same bytes with the names spelled out: a valid header, then every byte from E0 up
// stands for one of the words the options know (as a short string), the rest pass as they are.
// This reaches deep into the property entries far sooner than raw bytes do.
std::vector<uint8_t> WithWords(const std::vector<uint8_t> &Input, const std::string &ClassName) {
  static const char *const Words[] = {
      "Name",    "Tag",      "TextureFiltering", "ShowFrameRate", "SoundEnabled", "MusicEnabled", "StencilShadows",
      "Shadows", "ModelDetail", "Fullscreen",  "Width",          "Height",       "ColorBits",    "False",
      "TRUE",    "tfLinear", "tfNearest",       "TFMIPMAPLINEAR", "tfMipMapNearest", "mdLow",     "mdNormal",
      "mdHigh",  "mdVeryHigh", "Bogus",
  };
  constexpr size_t WordCount = sizeof Words / sizeof Words[0];
  std::vector<uint8_t> Out{'T', 'P', 'F', '0', static_cast<uint8_t>(ClassName.size())};
  Out.insert(Out.end(), ClassName.begin(), ClassName.end());
  Out.push_back(0);
  for (uint8_t Byte : Input) {
    if (Byte < 0xE0) {
      Out.push_back(Byte);
      continue;
    }
    const std::string Word = Words[(Byte - 0xE0u) % WordCount];
    Out.push_back(static_cast<uint8_t>(Word.size()));
    Out.insert(Out.end(), Word.begin(), Word.end());
  }
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // No settings folder: constructing the options reads nothing.
  setenv("XDG_CONFIG_HOME", "/nonexistent/kelto-fuzz", 1);
  SetOptionsConsole([](const std::string &) { std::abort(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  const std::vector<uint8_t> Input(Data, Data + Size);
  Check<TKeltoOptions>(Input);
  Check<TWinKeltoOptions>(Input);
  Check<TKeltoOptions>(WithWords(Input, "TKeltoOptions"));
  Check<TWinKeltoOptions>(WithWords(Input, "TWinKeltoOptions"));
  return 0;
}
