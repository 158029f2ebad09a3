// Helpers for the sound tests: known signals, MP3 files made from them with LAME, a
// reference decoding, temporary folders and a player driven by hand on the test thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sound/XAudioThreadPlayer.h"

using TPcm = std::vector<int16_t>;  // interleaved stereo

// Stereo tone: left at LeftHz, right at RightHz, Amplitude in 0..1 of full scale, then
// SilenceFrames frames of digital silence (so that a decoder carries nothing over).
TPcm MakeTone(int Frames, double LeftHz, double RightHz, double Amplitude, int SilenceFrames = 4410);

// Encodes interleaved PCM (Channels 1 or 2) at Rate Hz to MP3 (CBR 192 kbit/s, no info tag).
std::vector<uint8_t> EncodeMp3(const TPcm &Pcm, int Rate = 44100, int Channels = 2);

// Decodes a whole MP3 file the ordinary way (not fed block by block) to signed 16-bit PCM.
TPcm DecodeMp3File(const std::string &Path);

std::vector<uint8_t> RandomBytes(size_t Count, uint32_t Seed);

// A fresh folder below the system's temporary folder, removed with its contents.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  const std::filesystem::path &Path() const { return FPath; }
  std::string Write(const std::string &Name, const std::vector<uint8_t> &Bytes) const;

 private:
  std::filesystem::path FPath;
};

// Changes the current folder for its lifetime.
class TCurrentDir {
 public:
  explicit TCurrentDir(const std::filesystem::path &Path);
  ~TCurrentDir();

 private:
  std::filesystem::path FOld;
};

// Sets an environment variable for its lifetime (restoring the old value).
class TEnvVar {
 public:
  TEnvVar(const char *Name, const std::string &Value);
  ~TEnvVar();

 private:
  std::string FName;
  bool FHad;
  std::string FOld;
};

// The player's work done on the test thread against an output that is not opened: Pump
// mixes the output in small chunks and, after each chunk, serves every fired segment event
// in the player thread's order, so what is heard is exact and repeatable.
struct TManualPlayer {
  TManualPlayer();
  // Mixes Frames frames (in chunks of Chunk) and appends them to Output.
  void Pump(int Frames, int Chunk = 256);
  // Pumps until no file plays any more or MaxFrames have been mixed; returns the frames
  // mixed up to the chunk after which the last file was freed (-1 when never).
  long PumpUntilIdle(long MaxFrames, int Chunk = 256);
  void ServeEvents();
  void Run(std::unique_ptr<TCommand> Command);

  TXAudioPlayer Player;
  TPcm Output;
  std::vector<std::string> Reports;  // what the player reported, oldest first
};

// Reads a raw output file of SDL's disk driver (signed 16-bit stereo, native order).
TPcm ReadRaw(const std::string &Path);

// Waits (polling) until Done() or Seconds have passed; returns Done().
bool WaitUntil(const std::function<bool()> &Done, double Seconds);
size_t FileSize(const std::string &Path);

// Zero crossings of the left channel per second in frames From .. From + Frames, halved:
// the frequency of a pure tone.
double ToneFrequency(const TPcm &Pcm, size_t FromFrame, size_t Frames);

// Index of the first sample of Pcm whose magnitude exceeds Threshold, or -1.
long FirstLoud(const TPcm &Pcm, int Threshold, size_t From = 0);

// A stretch of sound in stereo output: frames First .. Last (inclusive) are the first and
// last whose left sample exceeds the threshold, with no quiet gap of MinGap frames inside.
struct TSoundSpan {
  size_t First = 0, Last = 0;
  double Seconds() const { return double(Last + 1 - First) / 44100.0; }
  // The tone's frequency over the middle of the span, 20 ms in from each end.
  double Frequency(const TPcm &Pcm) const;
};
std::vector<TSoundSpan> SoundSpans(const TPcm &Pcm, int Threshold = 2000, size_t MinGap = 4410);
