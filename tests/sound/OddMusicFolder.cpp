// A music folder of every odd kind, and a listener for what the game made of it.
//
//   kelto_oddmusic make FOLDER [JUNK_MB]   fills FOLDER with tones in odd MP3 files (each
//                                          its own pitch), a truncated one, a zero-length
//                                          one, JUNK_MB (default 50) of random bytes, a
//                                          named pipe, a folder and a non-".mp3" file
//   kelto_oddmusic play GAME SECONDS       runs the game's sound system (options: defaults)
//                                          in the game folder GAME for SECONDS, prints its
//                                          messages as they come and how long quitting took
//   kelto_oddmusic listen RAW              lists the stretches of sound in an output file of
//                                          SDL's disk driver: start, length, pitch and
//                                          which file's tone that is
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "OddMp3Files.h"
#include "SoundTestSupport.h"
#include "options/KeltoOptions.h"
#include "sound/SoundSystem.h"

using namespace oddmp3;

namespace {

struct TOddTone {
  const char *Name;
  double Hz, Seconds;
  TMp3Settings Settings;
  bool Tagged;
};

const TOddTone OddTones[] = {
    {"Mono 22050 Hz.mp3", 330, 2.0, {.Rate = 22050, .Channels = 1, .Kbps = 64}, false},
    {"Stereo 32000 Hz.mp3", 392, 2.0, {.Rate = 32000}, false},
    {"Stereo 48000 Hz VBR tagged.mp3", 550, 2.0, {.Rate = 48000, .Vbr = true, .InfoTag = true}, true},
    {"MPEG 2.5 8000 Hz mono.mp3", 440, 2.0, {.Rate = 8000, .Channels = 1, .Kbps = 24}, false},
    {"Stereo 11025 Hz VBR.MP3", 494, 2.0, {.Rate = 11025, .Vbr = true}, false},
    {"Truncated 44100 Hz.mp3", 660, 2.0, {}, false},  // the file is cut after 60 % of its bytes
};

void Write(const std::filesystem::path &Path, const std::vector<uint8_t> &Bytes) {
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char *>(Bytes.data()), std::streamsize(Bytes.size()));
}

int Make(const std::filesystem::path &Folder, long JunkMb) {
  std::filesystem::create_directories(Folder);
  for (const TOddTone &Tone : OddTones) {
    const int Rate = Tone.Settings.Rate, Channels = Tone.Settings.Channels;
    TPcm Pcm(size_t(Rate * 3 / 10 * Channels), 0);  // 0.3 s of silence either side
    const TPcm Sine = MakeSine(Rate, Channels, Tone.Hz, Tone.Seconds);
    Pcm.insert(Pcm.end(), Sine.begin(), Sine.end());
    Pcm.resize(Pcm.size() + size_t(Rate * 3 / 10 * Channels), 0);
    std::vector<uint8_t> Bytes = Encode(Pcm, Tone.Settings);
    if (Tone.Tagged)
      Bytes = Concat({Id3v2Tag(Tone.Name, 300000), Bytes, ApeTag(Tone.Name), Id3v1Tag(Tone.Name)});
    if (Tone.Hz == 660) Bytes.resize(Bytes.size() * 3 / 5 + 7);
    Write(Folder / Tone.Name, Bytes);
  }
  Write(Folder / "Zero length.mp3", {});
  {
    std::ofstream Junk(Folder / "Random junk.mp3", std::ios::binary);
    std::mt19937 Gen(50);
    std::vector<uint32_t> Block(1 << 18);  // 1 MiB
    for (long Mb = 0; Mb < JunkMb; ++Mb) {
      for (auto &Word : Block) Word = Gen();
      Junk.write(reinterpret_cast<const char *>(Block.data()), std::streamsize(Block.size() * 4));
    }
  }
  if (mkfifo((Folder / "Named pipe.mp3").c_str(), 0644) != 0) std::perror("mkfifo");
  std::filesystem::create_directories(Folder / "A folder.mp3");
  Write(Folder / "Not music.txt", SineMp3(1000, 2.0, {}));  // a good MP3 that must not play
  return 0;
}

int Play(const std::filesystem::path &Game, double Seconds) {
  std::filesystem::current_path(Game);
  TKeltoOptions Options;
  using TClock = std::chrono::steady_clock;
  const auto Start = TClock::now();
  const auto Since = [](TClock::time_point From) { return std::chrono::duration<double>(TClock::now() - From).count(); };
  auto Sound = std::make_unique<TSoundSystem>();
  std::vector<std::string> Messages;
  while (Since(Start) < Seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(16));  // a frame
    Sound->TakeMessages(Messages);
    for (const std::string &Text : Messages) std::printf("%7.3f s  %s\n", Since(Start), Text.c_str());
    Messages.clear();
  }
  std::printf("audio thread running: %s\n", Sound->Player()->Running() ? "yes" : "no");
  const auto Quit = TClock::now();
  Sound.reset();
  std::printf("quitting took %.1f ms\n", 1000 * Since(Quit));
  return 0;
}

int Listen(const std::string &Raw) {
  const TPcm Out = ReadRaw(Raw);
  std::printf("%.1f s of output\n", double(Out.size()) / 2 / 44100);
  std::printf("%10s %9s %9s  %s\n", "start s", "length s", "pitch Hz", "file");
  for (const TSoundSpan &Span : SoundSpans(Out)) {
    const double Hz = Span.Frequency(Out);
    const char *Name = "?";
    for (const TOddTone &Tone : OddTones)
      if (std::abs(Tone.Hz - Hz) < 2) Name = Tone.Name;
    std::printf("%10.3f %9.3f %9.1f  %s%s\n", double(Span.First) / 44100, Span.Seconds(), Hz, Name,
                Span.Last + 4410 >= Out.size() / 2 ? " (cut by the end of the output)" : "");
  }
  return 0;
}

}  // namespace

int main(int Argc, char **Argv) {
  const std::string Mode = Argc > 2 ? Argv[1] : "";
  if (Mode == "make") return Make(Argv[2], Argc > 3 ? std::atol(Argv[3]) : 50);
  if (Mode == "play" && Argc > 3) return Play(Argv[2], std::atof(Argv[3]));
  if (Mode == "listen") return Listen(Argv[2]);
  std::fprintf(stderr, "usage: kelto_oddmusic make FOLDER [JUNK_MB] | play GAME SECONDS | listen RAW\n");
  return 2;
}
