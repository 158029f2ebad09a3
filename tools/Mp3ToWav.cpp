// kelto_mp3wav IN.mp3 OUT.wav
// Decodes an MP3 file with libmpg123 (gapless, as the game's decoder) into a 16-bit WAV,
// so that its level and length can be measured with ordinary audio tools.
#include <mpg123.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Appends V as four little-endian bytes, low byte first, as RIFF header fields require; 16 becomes
// 10 00 00 00.
void Put32(std::vector<uint8_t> &Out, uint32_t V) {
  for (int I = 0; I < 4; ++I)
    Out.push_back(uint8_t(V >> (8 * I)));
}

} // namespace

int main(int Argc, char **Argv) {
  if (Argc != 3) {
    std::fprintf(stderr, "usage: %s IN.mp3 OUT.wav\n", Argv[0]);
    return 2;
  }
#if MPG123_API_VERSION < 46
  mpg123_init();
#endif
  int Error = 0;
  mpg123_handle *Handle = mpg123_new(nullptr, &Error);
  if (!Handle || mpg123_open(Handle, Argv[1]) != MPG123_OK) {
    std::fprintf(stderr, "kelto_mp3wav: cannot open %s\n", Argv[1]);
    return 1;
  }
  long Rate = 0;
  int Channels = 0, Encoding = 0;
  // Only signed 16-bit output is accepted, because the header below always declares 16 bits per
  // sample.
  if (mpg123_getformat(Handle, &Rate, &Channels, &Encoding) != MPG123_OK || Encoding != MPG123_ENC_SIGNED_16) {
    std::fprintf(stderr, "kelto_mp3wav: %s is not 16-bit\n", Argv[1]);
    return 1;
  }
  std::vector<uint8_t> Pcm;
  unsigned char Block[16384];
  for (;;) {
    size_t Got = 0;
    int R = mpg123_read(Handle, Block, sizeof Block, &Got);
    // Bytes returned with DONE or an error are appended before the checks, so the final partial
    // block is kept.
    Pcm.insert(Pcm.end(), Block, Block + Got);
    if (R == MPG123_DONE)
      break;
    if (R != MPG123_OK && R != MPG123_NEW_FORMAT) {
      std::fprintf(stderr, "kelto_mp3wav: %s\n", mpg123_strerror(Handle));
      return 1;
    }
  }
  mpg123_close(Handle);
  mpg123_delete(Handle);

  std::vector<uint8_t> Wav = {'R', 'I', 'F', 'F'};
  // Counts everything after this field: the 4-byte WAVE tag, 24-byte fmt chunk and 8-byte data
  // header make 36, plus the samples.
  Put32(Wav, uint32_t(36 + Pcm.size()));
  for (char C : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
    Wav.push_back(uint8_t(C));
  Put32(Wav, 16);
  // Format tag 1 (PCM) in the low half, channel count in the high half.
  Put32(Wav, 1 | (uint32_t(Channels) << 16));
  Put32(Wav, uint32_t(Rate));
  // Byte rate is rate × channels × 2 bytes; 44100 Hz stereo gives 176400.
  Put32(Wav, uint32_t(Rate) * uint32_t(Channels) * 2);
  Put32(Wav, uint32_t(Channels) * 2 | (16u << 16));
  for (char C : {'d', 'a', 't', 'a'})
    Wav.push_back(uint8_t(C));
  Put32(Wav, uint32_t(Pcm.size()));
  Wav.insert(Wav.end(), Pcm.begin(), Pcm.end());
  FILE *F = std::fopen(Argv[2], "wb");
  // fclose is checked because buffered writes can fail only when the file is closed.
  if (!F || std::fwrite(Wav.data(), 1, Wav.size(), F) != Wav.size() || std::fclose(F) != 0) {
    std::fprintf(stderr, "kelto_mp3wav: cannot write %s\n", Argv[2]);
    return 1;
  }
  return 0;
}
