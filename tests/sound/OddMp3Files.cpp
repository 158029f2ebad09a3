/*
 * Builds MP3 test files in memory: PCM sines are made, passed through LAME with the chosen rate,
 * channel count, bit-rate mode and optional Info frame, and the resulting bytes can be joined with
 * ID3v2, ID3v1 and APEv2 tags built byte by byte. Each call works on its own vectors and shares no
 * state; a LAME handle lives only for one Encode call. Tags are plain byte vectors, so Concat can
 * place them before or after the audio in any order.
 */
#include "OddMp3Files.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace oddmp3 {

namespace {

// Lets unique_ptr close the LAME handle on every exit from Encode, including the throws.
struct TLameDeleter {
  void operator()(lame_global_flags *G) const { lame_close(G); }
};

// Least significant byte first, e.g. 2000 gives D0 07 00 00.
void PutLe32(std::vector<uint8_t> &Out, uint32_t V) {
  for (int I = 0; I < 4; ++I) Out.push_back(uint8_t(V >> (8 * I)));
}

// Most significant byte first, as ID3v2 frame sizes need.
void PutBe32(std::vector<uint8_t> &Out, uint32_t V) {
  for (int I = 3; I >= 0; --I) Out.push_back(uint8_t(V >> (8 * I)));
}

void PutText(std::vector<uint8_t> &Out, const std::string &Text) { Out.insert(Out.end(), Text.begin(), Text.end()); }

// Fixed-size field padded with zero bytes.
void PutField(std::vector<uint8_t> &Out, const std::string &Text, size_t Size) {
  for (size_t I = 0; I < Size; ++I) Out.push_back(I < Text.size() ? uint8_t(Text[I]) : 0);
}

// Both blocks are 32 bytes: 8 identifier bytes, four 32-bit fields and 8 zero bytes. Header and
// footer differ only in the header bit of the flags.
std::vector<uint8_t> ApeHeaderOrFooter(uint32_t TagSize, uint32_t Items, bool Header) {
  std::vector<uint8_t> Out;
  PutText(Out, "APETAGEX");
  PutLe32(Out, 2000);
  PutLe32(Out, TagSize);
  PutLe32(Out, Items);
  PutLe32(Out, 0x80000000u | (Header ? 0x20000000u : 0));  // the tag has a header; this is it
  Out.resize(Out.size() + 8, 0);
  return Out;
}

}  // namespace

TPcm MakeSine(int Rate, int Channels, double Hz, double Seconds, double Amplitude) {
  // Frame count is rounded, e.g. 22050 Hz for 0.4 s gives 8820 frames.
  const int Frames = int(std::lround(Rate * Seconds));
  // One hundredth of the rate, i.e. 10 ms of frames; 441 at 44100 Hz.
  const double Fade = Rate * 0.01;
  const double Pi = 3.14159265358979323846;
  TPcm Pcm(size_t(Frames) * size_t(Channels));
  for (int I = 0; I < Frames; ++I) {
    // Linear ramps at both ends: at 44100 Hz frame 0 gets 0, frame 220 about 0.5, and frames at
    // least 441 from either end get full amplitude.
    const double Envelope = std::min({1.0, I / Fade, (Frames - I) / Fade});
    // With the default amplitude 0.5 the peak is about 16384.
    const auto S = int16_t(std::lround(32767 * Amplitude * Envelope * std::sin(2 * Pi * Hz * I / Rate)));
    // Every channel of a frame gets the same sample.
    for (int C = 0; C < Channels; ++C) Pcm[size_t(I) * size_t(Channels) + size_t(C)] = S;
  }
  return Pcm;
}

std::vector<uint8_t> Encode(const TPcm &Pcm, const TMp3Settings &Settings) {
  std::unique_ptr<lame_global_flags, TLameDeleter> Lame(lame_init());
  lame_global_flags *G = Lame.get();
  lame_set_in_samplerate(G, Settings.Rate);
  lame_set_out_samplerate(G, Settings.Rate);
  lame_set_num_channels(G, Settings.Channels);
  lame_set_mode(G, Settings.Channels == 1 ? MONO : JOINT_STEREO);
  if (Settings.Vbr) {
    lame_set_VBR(G, vbr_default);
    lame_set_VBR_quality(G, 4);
  } else {
    lame_set_VBR(G, vbr_off);
    lame_set_brate(G, Settings.Kbps);
  }
  lame_set_bWriteVbrTag(G, Settings.InfoTag ? 1 : 0);
  lame_set_write_id3tag_automatic(G, 0);
  // Throwing here leaves the handle to the deleter.
  if (lame_init_params(G) < 0) throw std::runtime_error("LAME refuses the settings");

  // Frames per channel; a trailing partial frame is dropped by the integer division.
  const int Frames = int(Pcm.size()) / Settings.Channels;
  // Sized from the frame count with extra room so both the encode and the flush fit in one buffer.
  std::vector<uint8_t> Out(size_t(1.25 * Frames + 7200) + 16384);
  std::vector<short> Left(static_cast<size_t>(Frames)), Right(static_cast<size_t>(Frames));
  for (int I = 0; I < Frames; ++I) {
    Left[size_t(I)] = Pcm[size_t(I * Settings.Channels)];
    // For stereo this takes the second sample of each frame (frame 3: left index 6, right index
    // 7); for mono Channels - 1 is 0, so both arrays hold the same sample.
    Right[size_t(I)] = Pcm[size_t(I * Settings.Channels + Settings.Channels - 1)];
  }
  int Written = lame_encode_buffer(G, Left.data(), Right.data(), Frames, Out.data(), int(Out.size()));
  if (Written < 0) throw std::runtime_error("LAME failed while encoding");
  // The flush appends after the Written bytes into the space still left.
  const int Flushed = lame_encode_flush(G, Out.data() + Written, int(Out.size()) - Written);
  if (Flushed < 0) throw std::runtime_error("LAME failed while flushing");
  Out.resize(size_t(Written + Flushed));
  if (Settings.InfoTag) {
    // The Info frame replaces the placeholder frame LAME reserved at the start.
    unsigned char Tag[2880];
    const size_t TagBytes = lame_get_lametag_frame(G, Tag, sizeof Tag);
    // Rejects an empty Info frame and one that would not fit Tag or overwrite past the encoded
    // data.
    if (TagBytes == 0 || TagBytes > sizeof Tag || TagBytes > Out.size()) throw std::runtime_error("no Info frame");
    std::memcpy(Out.data(), Tag, TagBytes);
  }
  return Out;
}

std::vector<uint8_t> SineMp3(double Hz, double Seconds, const TMp3Settings &Settings) {
  return Encode(MakeSine(Settings.Rate, Settings.Channels, Hz, Seconds), Settings);
}

std::vector<uint8_t> Id3v2Tag(const std::string &Title, size_t PaddingBytes) {
  std::vector<uint8_t> Frame;
  PutText(Frame, "TIT2");
  // Frame size counts the encoding byte plus the title, not the 10-byte frame header.
  PutBe32(Frame, uint32_t(Title.size() + 1));
  Frame.push_back(0);  // flags
  Frame.push_back(0);
  Frame.push_back(0);  // ISO-8859-1
  PutText(Frame, Title);
  // Tag size excludes the 10-byte tag header but includes the padding.
  const size_t Size = Frame.size() + PaddingBytes;
  std::vector<uint8_t> Out;
  PutText(Out, "ID3");
  Out.push_back(3);  // version 2.3.0
  Out.push_back(0);
  Out.push_back(0);  // no flags
  // Seven bits per byte, high bits first: a size of 300 gives 00 00 02 2C (2 × 128 + 44).
  for (int Shift = 21; Shift >= 0; Shift -= 7) Out.push_back(uint8_t((Size >> Shift) & 0x7F));  // sync-safe
  Out.insert(Out.end(), Frame.begin(), Frame.end());
  Out.resize(Out.size() + PaddingBytes, 0);
  return Out;
}

// 3 + 30 + 30 + 30 + 4 + 30 + 1 bytes make the fixed 128.
std::vector<uint8_t> Id3v1Tag(const std::string &Title) {
  std::vector<uint8_t> Out;
  PutText(Out, "TAG");
  PutField(Out, Title, 30);
  PutField(Out, "Kelto3D tests", 30);  // artist
  PutField(Out, "Odd files", 30);      // album
  PutField(Out, "2026", 4);
  PutField(Out, "", 30);  // comment
  Out.push_back(255);     // no genre
  return Out;
}

std::vector<uint8_t> ApeTag(const std::string &Title) {
  std::vector<uint8_t> Item;
  // Item layout: value length, flags, NUL-terminated key, then the value without a terminator.
  PutLe32(Item, uint32_t(Title.size()));
  PutLe32(Item, 0);  // UTF-8 text
  PutText(Item, "Title");
  Item.push_back(0);
  PutText(Item, Title);
  // The stored size covers items and footer but not the header, e.g. a 5-character title gives 19
  // + 32 = 51.
  const uint32_t TagSize = uint32_t(Item.size() + 32);  // items and footer
  return Concat({ApeHeaderOrFooter(TagSize, 1, true), Item, ApeHeaderOrFooter(TagSize, 1, false)});
}

// Parts are copied in the order given.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> Parts) {
  std::vector<uint8_t> Out;
  for (const auto &Part : Parts) Out.insert(Out.end(), Part.begin(), Part.end());
  return Out;
}

}  // namespace oddmp3
