// Settings writes survive a crash (Options, WinOptions, Controls.ini): a child process saves
// the same value over and over, alternating two different contents, and is killed with
// SIGKILL at random moments (before, during and between its writes). After every kill the stored value must be exactly one of
// the two contents, never empty, never a mix or a cut-off, and must read back as the options.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TempConfig.h"
#include "options/Controls.h"
#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "platform/RegistryStore.h"

namespace {

constexpr int Kills = 200;  // per value

struct TOutcome {
  int First = 0, Second = 0;  // kills after which the first / second content was stored
  int StrayFiles = 0;         // temporary files left behind by writers killed mid-write
};

// Forks a child that runs SaveFirst, SaveSecond, SaveFirst, ... until it is killed, kills
// it after a random 0 .. 10 ms (or up to three rounds of the loop, where one round takes this
// machine longer: a sanitizer build or a busy machine), and checks the stored value each time.
template <class TSaveFirst, class TSaveSecond>
TOutcome KillWhileSaving(const std::filesystem::path &Folder, const char *Name, const std::vector<uint8_t> &First,
                         const std::vector<uint8_t> &Second, TSaveFirst SaveFirst, TSaveSecond SaveSecond) {
  TOutcome Outcome;
  std::mt19937 Random(20261214);
  const auto Start = std::chrono::steady_clock::now();
  constexpr int Rounds = 5;
  for (int Round = 0; Round < Rounds; ++Round) {
    SaveSecond();
    SaveFirst();  // the first content is stored when the kills begin, as before the rounds
  }
  const auto Round = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start) / Rounds;
  std::uniform_int_distribution<int> DelayMicroseconds(0, std::max(10000, static_cast<int>(3 * Round.count())));
  for (int Kill = 0; Kill < Kills; ++Kill) {
    // The delay counts from the child's first save, not from the fork (slow in a sanitizer
    // build): the child says it is running through a pipe.
    int Started[2];
    if (pipe(Started) != 0) {
      ADD_FAILURE() << "pipe failed";
      return Outcome;
    }
    const pid_t Child = fork();
    if (Child < 0) {
      ADD_FAILURE() << "fork failed";
      return Outcome;
    }
    if (Child == 0) {
      close(Started[0]);
      const char Running = 1;
      if (write(Started[1], &Running, 1) != 1) _exit(4);
      try {
        for (;;) {
          SaveFirst();
          SaveSecond();
        }
      } catch (...) {
      }
      _exit(3);  // a refused save: the parent sees the child end by itself
    }
    close(Started[1]);
    char Running = 0;
    const ssize_t Heard = read(Started[0], &Running, 1);
    close(Started[0]);
    EXPECT_EQ(Heard, 1) << "the saving child never started";
    std::this_thread::sleep_for(std::chrono::microseconds(DelayMicroseconds(Random)));
    kill(Child, SIGKILL);
    int Status = 0;
    waitpid(Child, &Status, 0);
    EXPECT_TRUE(WIFSIGNALED(Status)) << "the saving child ended by itself (a save failed)";

    TRegistryStore Store;
    std::vector<uint8_t> Stored;
    if (!Store.OpenKey(false) || !Store.ReadBinaryData(Name, Stored)) {
      ADD_FAILURE() << "no readable value after kill " << Kill;
      return Outcome;
    }
    if (Stored == First)
      ++Outcome.First;
    else if (Stored == Second)
      ++Outcome.Second;
    else
      ADD_FAILURE() << "kill " << Kill << ": stored " << Stored.size() << " bytes, neither content ("
                    << First.size() << " or " << Second.size() << " bytes)";
  }
  for (const auto &Entry : std::filesystem::directory_iterator(Folder))
    if (Entry.path().filename() != Name && Entry.path().filename().string().rfind(std::string(".") + Name, 0) == 0)
      ++Outcome.StrayFiles;
  return Outcome;
}

class CrashSafeSave : public TempConfig {};

}  // namespace

TEST_F(CrashSafeSave, OptionsAreTheOldOrTheNewBytesWheneverTheWriterIsKilled) {
  TKeltoOptions A, B;
  A.SetTextureFiltering(tfNearest);
  A.SetModelDetail(mdLow);
  A.SetSoundEnabled(false);
  B.SetTextureFiltering(tfMipMapLinear);
  B.SetModelDetail(mdVeryHigh);
  B.SetShowFrameRate(true);
  const std::vector<uint8_t> First = A.SaveToStream(), Second = B.SaveToStream();
  ASSERT_NE(First.size(), Second.size());  // a cut-off or a mix would show in the length too
  A.Save();

  const TOutcome Outcome = KillWhileSaving(
      Folder(), TRegistryStore::OptionsValue, First, Second, [&] { A.Save(); }, [&] { B.Save(); });
  // Both contents were seen: the kills fell at different points of the loop.
  EXPECT_GT(Outcome.First, 0);
  EXPECT_GT(Outcome.Second, 0);
  std::printf("Options: %d kills left the first content, %d the second; %d temporary files left behind\n",
              Outcome.First, Outcome.Second, Outcome.StrayFiles);

  TKeltoOptions Read;  // loads the stored value
  EXPECT_TRUE(Read.SaveToStream() == First || Read.SaveToStream() == Second);
}

TEST_F(CrashSafeSave, WinOptionsAreTheOldOrTheNewBytesWheneverTheWriterIsKilled) {
  TWinKeltoOptions A, B;
  A.SetFullscreen(false);
  A.SetWidth(640);
  A.SetHeight(480);
  B.SetFullscreen(true);
  B.SetWidth(100000);  // stored as a 32-bit integer: a longer stream
  B.SetHeight(768);
  B.SetColorBits(32);
  const std::vector<uint8_t> First = A.SaveToStream(), Second = B.SaveToStream();
  ASSERT_NE(First.size(), Second.size());
  A.Save();

  const TOutcome Outcome = KillWhileSaving(
      Folder(), TRegistryStore::WinOptionsValue, First, Second, [&] { A.Save(); }, [&] { B.Save(); });
  EXPECT_GT(Outcome.First, 0);
  EXPECT_GT(Outcome.Second, 0);
  std::printf("WinOptions: %d kills left the first content, %d the second; %d temporary files left behind\n",
              Outcome.First, Outcome.Second, Outcome.StrayFiles);

  TWinKeltoOptions Read;
  EXPECT_TRUE(Read.SaveToStream() == First || Read.SaveToStream() == Second);
}

TEST_F(CrashSafeSave, ControlsIniIsTheOldOrTheNewTextWheneverTheWriterIsKilled) {
  TControlOptions A, B;
  A.SetMouseSensitivity(1.5f);
  A.SetMaxFrameRate(60);
  B.SetMouseSensitivity(42.25f);
  B.SetMaxFrameRate(1000);
  const std::string FirstText = A.SaveToText(), SecondText = B.SaveToText();
  const std::vector<uint8_t> First(FirstText.begin(), FirstText.end()), Second(SecondText.begin(), SecondText.end());
  ASSERT_NE(First.size(), Second.size());
  A.Save();

  const TOutcome Outcome = KillWhileSaving(
      Folder(), TControlOptions::ValueName, First, Second, [&] { A.Save(); }, [&] { B.Save(); });
  EXPECT_GT(Outcome.First, 0);
  EXPECT_GT(Outcome.Second, 0);
  std::printf("Controls.ini: %d kills left the first content, %d the second; %d temporary files left behind\n",
              Outcome.First, Outcome.Second, Outcome.StrayFiles);
}
