// Arbitrary bytes as a replay file: the reader refuses them with EReplayError (not a replay,
// another version, damaged, truncated) or reads a replay that writes back to the same bytes,
// and it never reads outside them, allocates without bound or hangs.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "replay/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  try {
    const TReplay Replay = DecodeReplay(Data, Size, KELTO_VERSION);
    // What is read is what was written: encoding it again gives the input back.
    const std::vector<uint8_t> Again = EncodeReplay(Replay);
    if (Again.size() != Size || !std::equal(Again.begin(), Again.end(), Data)) std::abort();
  } catch (const EReplayError &) {
  }
  return 0;
}
