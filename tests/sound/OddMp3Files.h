// MP3 files of every kind a player may drop into the music folder, made with LAME: any
// sample rate LAME encodes (MPEG 1, 2 and 2.5), mono or stereo, constant or variable bit
// rate, with or without the LAME/Info frame, and the tags other programs add (ID3v1 at the
// end, ID3v2 at the start, APEv2 at the end). Each file holds a pure sine, so what the game
// plays can be checked for pitch and length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SoundTestSupport.h"

namespace oddmp3 {

// A sine of Hz at Rate samples per second, Channels 1 or 2 (interleaved, both channels the
// same), Seconds long, Amplitude 0..1 of full scale, with 10 ms fades at both ends.
TPcm MakeSine(int Rate, int Channels, double Hz, double Seconds, double Amplitude = 0.5);

struct TMp3Settings {
  int Rate = 44100;      // Hz: 32000/44100/48000 give MPEG 1, 16000/22050/24000 MPEG 2,
                         // 8000/11025/12000 MPEG 2.5
  int Channels = 2;      // 1 gives a mono stream
  int Kbps = 128;        // constant bit rate; ignored with Vbr
  bool Vbr = false;      // LAME's default variable bit rate at quality 4
  bool InfoTag = false;  // the LAME/Info frame first (frame count, encoder delay, padding)
};

// Encodes interleaved PCM of Settings.Channels channels at Settings.Rate. Throws
// std::runtime_error when LAME refuses the settings.
std::vector<uint8_t> Encode(const TPcm &Pcm, const TMp3Settings &Settings);

// A sine file in one call.
std::vector<uint8_t> SineMp3(double Hz, double Seconds, const TMp3Settings &Settings);

// An ID3v2.3 tag with a title frame and PaddingBytes zero bytes of padding (a stand-in for
// cover art of that size).
std::vector<uint8_t> Id3v2Tag(const std::string &Title, size_t PaddingBytes = 0);
// A 128-byte ID3v1 tag.
std::vector<uint8_t> Id3v1Tag(const std::string &Title);
// An APEv2 tag (header, one "Title" item, footer).
std::vector<uint8_t> ApeTag(const std::string &Title);

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> Parts);

}  // namespace oddmp3
