/*
 * Builds and inspects the signals the sound tests use. MakeTone synthesizes interleaved stereo at
 * 44100 Hz, EncodeMp3 turns it into MP3 bytes with LAME, and DecodeMp3File decodes a file with
 * mpg123 into the reference that the player's output is compared with. TTempDir, TCurrentDir and
 * TEnvVar change the file system or the environment in their constructors and undo the change in
 * their destructors, so it lasts only for a test's scope. TManualPlayer drives a TXAudioPlayer on
 * the calling thread, serving signalled events before and after every mixed chunk and appending
 * the mix to Output. SoundSpans, TSoundSpan::Frequency, ToneFrequency and FirstLoud then measure
 * where sound lies and at what pitch.
 */
#include "SoundTestSupport.h"

#include <lame/lame.h>
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>
#include <stdexcept>

TPcm MakeTone(int Frames, double LeftHz, double RightHz, double Amplitude, int SilenceFrames) {
  // The vector starts zero-filled, so the trailing SilenceFrames frames need no writing of their
  // own.
  TPcm Pcm(size_t(Frames + SilenceFrames) * 2, 0);
  const double Pi = 3.14159265358979323846;
  for (int I = 0; I < Frames; ++I) {
    // Short fades keep the ends free of clicks that the encoder would smear.
    double Envelope = std::min({1.0, I / 441.0, (Frames - I) / 441.0});
    Pcm[2 * I] = int16_t(std::lround(32767 * Amplitude * Envelope * std::sin(2 * Pi * LeftHz * I / 44100.0)));
    Pcm[2 * I + 1] = int16_t(std::lround(32767 * Amplitude * Envelope * std::sin(2 * Pi * RightHz * I / 44100.0)));
  }
  return Pcm;
}

std::vector<uint8_t> EncodeMp3(const TPcm &Pcm, int Rate, int Channels) {
  lame_global_flags *Lame = lame_init();
  lame_set_in_samplerate(Lame, Rate);
  lame_set_out_samplerate(Lame, Rate);
  lame_set_num_channels(Lame, Channels);
  lame_set_mode(Lame, Channels == 1 ? MONO : STEREO);
  lame_set_brate(Lame, 192);
  lame_set_bWriteVbrTag(Lame, 0);
  if (lame_init_params(Lame) < 0) throw std::runtime_error("lame_init_params");
  // Pcm holds Channels samples per frame, so a stereo vector of 6000 samples gives 3000 frames.
  const int Frames = int(Pcm.size()) / Channels;
  // LAME's stated worst case is 1.25 bytes per frame plus 7200; the extra 16384 bytes leave room
  // for the flush. For 3000 frames this is 3750 + 7200 + 16384 = 27334 bytes.
  std::vector<uint8_t> Out(size_t(1.25 * Frames + 7200) + 16384);
  int Written;
  if (Channels == 2) {
    Written = lame_encode_buffer_interleaved(Lame, const_cast<short *>(Pcm.data()), Frames, Out.data(), int(Out.size()));
  } else {
    // For one channel the same samples are passed as both the left and the right argument.
    Written = lame_encode_buffer(Lame, Pcm.data(), Pcm.data(), Frames, Out.data(), int(Out.size()));
  }
  if (Written < 0) throw std::runtime_error("lame_encode_buffer");
  // The flush writes the frames LAME still holds into the space after the Written bytes.
  int Flushed = lame_encode_flush(Lame, Out.data() + Written, int(Out.size()) - Written);
  lame_close(Lame);
  Out.resize(size_t(Written + Flushed));
  return Out;
}

TPcm DecodeMp3File(const std::string &Path) {
  mpg123_init();
  mpg123_handle *H = mpg123_new(nullptr, nullptr);
  mpg123_param(H, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // With gapless off, the encoder delay and padding are not trimmed, so the decoded length
  // includes them.
  mpg123_param(H, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_format_none(H);
  // Allowing only 44100 Hz stereo signed 16-bit output makes mpg123 convert every stream to the
  // format the player's output is compared in.
  mpg123_format(H, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(H, Path.c_str()) != MPG123_OK) throw std::runtime_error("mpg123_open " + Path);
  TPcm Pcm;
  for (;;) {
    off_t Num;
    unsigned char *Audio;
    size_t Bytes;
    int R = mpg123_decode_frame(H, &Num, &Audio, &Bytes);
    // The format notice carries no audio, so decoding simply goes on.
    if (R == MPG123_NEW_FORMAT) continue;
    // Any other result, at the end of the stream or on an error, stops with what has been decoded
    // so far.
    if (R != MPG123_OK) break;
    const int16_t *S = reinterpret_cast<const int16_t *>(Audio);
    Pcm.insert(Pcm.end(), S, S + Bytes / 2);
  }
  mpg123_close(H);
  mpg123_delete(H);
  return Pcm;
}

std::vector<uint8_t> RandomBytes(size_t Count, uint32_t Seed) {
  // A fixed seed gives the same bytes on every run. Each byte is the low 8 bits of one generator
  // output.
  std::mt19937 Gen(Seed);
  std::vector<uint8_t> Bytes(Count);
  for (auto &B : Bytes) B = uint8_t(Gen());
  return Bytes;
}

TTempDir::TTempDir() {
  std::string Pattern = (std::filesystem::temp_directory_path() / "kelto-sound-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in the string's own buffer, which is why the writable
  // data() is passed.
  if (!mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp");
  FPath = Pattern;
}

TTempDir::~TTempDir() {
  // The error_code overload keeps the destructor from throwing when the removal fails.
  std::error_code Ignored;
  std::filesystem::remove_all(FPath, Ignored);
}

std::string TTempDir::Write(const std::string &Name, const std::vector<uint8_t> &Bytes) const {
  std::filesystem::path P = FPath / Name;
  // Name may include folders, as in "Music/tune.mp3", and these are created first.
  std::filesystem::create_directories(P.parent_path());
  // The temporary stream is closed at the end of this statement, so the file is complete when its
  // path is returned.
  std::ofstream(P, std::ios::binary).write(reinterpret_cast<const char *>(Bytes.data()), std::streamsize(Bytes.size()));
  return P.string();
}

// The old folder is captured in the member initializer, before the change.
TCurrentDir::TCurrentDir(const std::filesystem::path &Path) : FOld(std::filesystem::current_path()) {
  std::filesystem::current_path(Path);
}

TCurrentDir::~TCurrentDir() { std::filesystem::current_path(FOld); }

TEnvVar::TEnvVar(const char *Name, const std::string &Value) : FName(Name) {
  const char *Old = std::getenv(Name);
  // FHad tells an unset variable apart from one set to an empty value, so the destructor can
  // restore the exact earlier state.
  FHad = Old != nullptr;
  if (FHad) FOld = Old;
  setenv(Name, Value.c_str(), 1);
}

TEnvVar::~TEnvVar() {
  if (FHad)
    setenv(FName.c_str(), FOld.c_str(), 1);
  else
    unsetenv(FName.c_str());
}

TManualPlayer::TManualPlayer() {
  // The player gets a TAudioDevice that is mixed only through Pump. Its reports are collected in
  // Reports in the order they arrive.
  Player.FDirectSound = std::make_unique<TAudioDevice>();
  Player.OnReport = [this](const std::string &Text) { Reports.push_back(Text); };
}

void TManualPlayer::ServeEvents() {
  std::vector<TEvent *> Events;
  for (;;) {
    // The list is rebuilt on every round because serving a file can add files or remove them.
    Events.clear();
    Player.CollectEvents(Events);
    // A timeout of 0 only polls: a negative index means no event is signalled, and the loop ends.
    int Index = WaitForAny(Events, 0);
    if (Index < 0) return;
    Player.ServeFile(size_t(Index));
  }
}

void TManualPlayer::Pump(int Frames, int Chunk) {
  TPcm Block(size_t(Chunk) * 2);
  // Events are served before the first chunk and after each one. For example, Frames 600 with
  // Chunk 256 mixes 256, 256 and 88 frames.
  ServeEvents();
  while (Frames > 0) {
    int N = std::min(Frames, Chunk);
    Player.FDirectSound->Mix(Block.data(), N);
    // Block holds a whole chunk, but only the 2 * N samples mixed this round are appended.
    Output.insert(Output.end(), Block.begin(), Block.begin() + 2 * N);
    Frames -= N;
    ServeEvents();
  }
}

long TManualPlayer::PumpUntilIdle(long MaxFrames, int Chunk) {
  long Mixed = 0;
  ServeEvents();
  // Mixed counts whole chunks. With MaxFrames 44100 and Chunk 64, the loop gives up after 690
  // chunks, which is 44160 frames.
  while (!Player.FPlayingFiles.empty() && Mixed < MaxFrames) {
    Pump(Chunk, Chunk);
    Mixed += Chunk;
  }
  // -1 means a file was still playing when MaxFrames ran out.
  return Player.FPlayingFiles.empty() ? Mixed : -1;
}

void TManualPlayer::Run(std::unique_ptr<TCommand> Command) {
  std::vector<std::unique_ptr<TCommand>> Batch;
  // RunCommands takes a batch, so the single command is wrapped in a vector of one.
  Batch.push_back(std::move(Command));
  Player.RunCommands(Batch);
}

TPcm ReadRaw(const std::string &Path) {
  // The file may still grow: only the whole samples present now are read.
  std::ifstream In(Path, std::ios::binary);
  // The size divided by 2 drops an odd trailing byte. A missing or empty file gives 0 samples and
  // returns at once.
  TPcm Pcm(FileSize(Path) / 2);
  if (Pcm.empty()) return Pcm;
  In.read(reinterpret_cast<char *>(Pcm.data()), std::streamsize(Pcm.size() * 2));
  // gcount reports the bytes actually read, so only those whole samples are kept.
  Pcm.resize(size_t(In.gcount()) / 2);
  return Pcm;
}

long FirstLoud(const TPcm &Pcm, int Threshold, size_t From) {
  // The result is a sample index, not a frame index: even indices are left samples and odd ones
  // right.
  for (size_t I = From; I < Pcm.size(); ++I)
    if (std::abs(int(Pcm[I])) > Threshold) return long(I);
  return -1;
}

bool WaitUntil(const std::function<bool()> &Done, double Seconds) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  while (!Done()) {
    // The condition is checked once more past the deadline, so it still counts when it turns true
    // during the last 10 ms sleep.
    if (std::chrono::steady_clock::now() > Deadline) return Done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

size_t FileSize(const std::string &Path) {
  std::error_code Error;
  auto Size = std::filesystem::file_size(Path, Error);
  // A missing file yields 0 instead of throwing.
  return Error ? 0 : size_t(Size);
}

double ToneFrequency(const TPcm &Pcm, size_t FromFrame, size_t Frames) {
  int Crossings = 0;
  for (size_t F = FromFrame + 1; F < FromFrame + Frames && 2 * F < Pcm.size(); ++F)
    if ((Pcm[2 * F - 2] < 0) != (Pcm[2 * F] < 0)) ++Crossings;
  return Crossings / 2.0 / (double(Frames) / 44100.0);
}

double TSoundSpan::Frequency(const TPcm &Pcm) const {
  // 882 frames are 20 ms. Spans shorter than 3528 frames give 0, so the middle measured is always
  // at least 1764 frames long.
  const size_t Margin = 882;
  if (Last < First + 4 * Margin) return 0;
  return ToneFrequency(Pcm, First + Margin, Last - First - 2 * Margin);
}

std::vector<TSoundSpan> SoundSpans(const TPcm &Pcm, int Threshold, size_t MinGap) {
  std::vector<TSoundSpan> Spans;
  for (size_t Frame = 0; 2 * Frame < Pcm.size(); ++Frame) {
    // Only the left channel decides whether a frame is loud.
    if (std::abs(int(Pcm[2 * Frame])) <= Threshold) continue;
    // A loud frame more than MinGap after the last loud frame starts a new span. With MinGap 4410
    // and the last loud frame at 999, frame 5410 starts a new span (5410 - 999 = 4411), while
    // frame 5409 only extends the current one.
    if (Spans.empty() || Frame - Spans.back().Last > MinGap)
      Spans.push_back({Frame, Frame});
    else
      Spans.back().Last = Frame;
  }
  return Spans;
}
