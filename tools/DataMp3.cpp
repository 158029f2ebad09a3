/*
 * Encodes a TStereo as an MP3 file with LAME. WriteMp3 sets up the encoder, feeds the samples in
 * blocks, flushes, and then overwrites the stream's first frame with LAME's Info tag. The encoder
 * and the file are held by unique_ptrs, so every throw releases both.
 */
#include "DataMp3.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace datagen {

namespace {

struct TLameDeleter {
  void operator()(lame_global_flags *G) const { lame_close(G); }
};
struct TFileCloser {
  void operator()(FILE *F) const { std::fclose(F); }
};

} // namespace

void WriteMp3(const std::string &Path, const TStereo &Sound, int Kbps) {
  std::unique_ptr<lame_global_flags, TLameDeleter> Lame(lame_init());
  if (!Lame)
    throw std::runtime_error("LAME cannot start");
  lame_global_flags *G = Lame.get();
  lame_set_num_channels(G, 2);
  lame_set_in_samplerate(G, SampleRate);
  lame_set_out_samplerate(G, SampleRate);
  lame_set_mode(G, JOINT_STEREO);
  lame_set_VBR(G, vbr_off);
  lame_set_brate(G, Kbps);
  lame_set_quality(G, 5);
  // Makes LAME reserve the first frame that the Info tag fills in at the end.
  lame_set_bWriteVbrTag(G, 1);
  lame_set_write_id3tag_automatic(G, 0);
  if (lame_init_params(G) < 0)
    throw std::runtime_error("LAME rejects the settings for " + Path);

  std::unique_ptr<FILE, TFileCloser> File(std::fopen(Path.c_str(), "wb"));
  if (!File)
    throw std::runtime_error("Cannot create file " + Path);

  const size_t Block = 8192;
  std::vector<float> L(Block), R(Block);
  // Sized by LAME's worst case for one call: 1.25 bytes per sample plus 7200.
  std::vector<unsigned char> Out(Block * 5 / 4 + 7200);
  // LAME returns the byte count it produced, which is 0 while it is still buffering, or a negative
  // error code.
  auto Put = [&](int Bytes) {
    if (Bytes < 0)
      throw std::runtime_error("LAME failed while encoding " + Path);
    if (Bytes > 0 && std::fwrite(Out.data(), 1, size_t(Bytes), File.get()) != size_t(Bytes))
      throw std::runtime_error("Cannot write file " + Path);
  };
  // Blocks of 8192 frames, the last possibly shorter. An empty sound skips the loop and only
  // flushes.
  for (size_t Start = 0; Start < Sound.Frames(); Start += Block) {
    size_t N = std::min(Block, Sound.Frames() - Start);
    for (size_t I = 0; I < N; ++I) {
      L[I] = std::clamp(Sound.L[Start + I], -1.0f, 1.0f);
      R[I] = std::clamp(Sound.R[Start + I], -1.0f, 1.0f);
    }
    Put(lame_encode_buffer_ieee_float(G, L.data(), R.data(), int(N), Out.data(), int(Out.size())));
  }
  // Emits the frames LAME still holds.
  Put(lame_encode_flush(G, Out.data(), int(Out.size())));

  // The Info tag (frame count, encoder delay and padding) replaces the placeholder frame
  // LAME reserved at the start of the stream.
  unsigned char Tag[2880];
  size_t TagBytes = lame_get_lametag_frame(G, Tag, sizeof Tag);
  if (TagBytes == 0 || TagBytes > sizeof Tag)
    throw std::runtime_error("LAME gave no Info tag for " + Path);
  // Seeks back to offset 0 and overwrites the reserved frame in place.
  if (std::fseek(File.get(), 0, SEEK_SET) != 0 || std::fwrite(Tag, 1, TagBytes, File.get()) != TagBytes)
    throw std::runtime_error("Cannot write file " + Path);
  if (std::fclose(File.release()) != 0)
    throw std::runtime_error("Cannot write file " + Path);
}

} // namespace datagen
