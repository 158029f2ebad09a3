// Feeds arbitrary bytes to the option stream reader. Whatever the bytes, reading either
// succeeds or raises EStreamError, never reads outside the input, never sends a console line
// while loading, and a stream that reads back whole writes out what reads back the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "options/ComponentStream.h"
#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "platform/Exceptions.h"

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
  return 0;
}
