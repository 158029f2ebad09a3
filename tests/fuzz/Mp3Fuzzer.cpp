// Arbitrary bytes as a file in the music folder: the MP3 input path of TXAudioFile (open,
// feed the decoder block by block, fill the segments of its ring) as the player thread
// drives it, segment after segment, without mixing the output. Whatever the bytes, the file
// fills its segments and ends, or raises Exception (which the player thread catches), and it
// never reads or writes outside its memory. Each input fills at most 16 segments (0.4 s).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "sim/Exceptions.h"
#include "sound/SyncXAudioPlayer.h"
#include "sound/XAudioThreadPlayer.h"

namespace {

std::string FilePath;
TXAudioPlayer *Player = nullptr;  // its output is never opened: nothing is mixed or heard

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // One file, rewritten for every input; in memory where the system offers it.
  const std::filesystem::path Base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  FilePath = (Base / ("kelto-mp3-fuzz-" + std::to_string(getpid()) + ".mp3")).string();
  std::atexit([] { std::remove(FilePath.c_str()); });
  Player = new TXAudioPlayer;
  Player->FDirectSound = std::make_unique<TAudioDevice>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  {
    std::FILE *F = std::fopen(FilePath.c_str(), "wb");
    if (F == nullptr) std::abort();
    if (Size > 0 && std::fwrite(Data, 1, Size, F) != Size) std::abort();
    std::fclose(F);
  }
  try {
    TXAudioFile File(*Player, FilePath, true);  // Play prefills seven segments
    // A playback speed other than 1 now and then, as the music's pitch follows the ball.
    if (Size % 3 == 1) File.SetPitch(0.8f + static_cast<float>(Size % 11) * 0.1f);
    // The segments the player thread would fill next as the cursor moves on: up to 16 in
    // all, two turns of the ring, or until the sound has finished.
    for (int Segment = SegmentCount - 1; Segment < 16; ++Segment)
      if (!File.FillNextSegment()) break;
    if (File.EndSegment() < -1 || File.EndSegment() >= SegmentCount) std::abort();
  } catch (const Exception &) {
  }
  return 0;
}
