/*
 * Tests TRegistryStore, which keeps each value as a whole file in the settings folder, together
 * with how option Save and loading react to its failures. The cases cover choosing the folder from
 * XDG_CONFIG_HOME and HOME, opening with and without creating it, replacing a value by a new file,
 * and a failed write that keeps the old value. They also cover places that cannot be written,
 * values that are not regular files or are too large, and value names that would reach outside the
 * folder. A refused save surfaces as ERegistryException, whose message names the value.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempConfig.h"
#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "sim/Exceptions.h"
#include "platform/RegistryStore.h"

namespace {

using Store = TempConfig;

// Returns the ERegistryException message, or "" when the save succeeded or the component is of
// neither class. Any other exception escapes to the test.
std::string SaveError(const TComponent &Options) {
  try {
    if (auto *Kelto = dynamic_cast<const TKeltoOptions *>(&Options)) Kelto->Save();
    if (auto *Win = dynamic_cast<const TWinKeltoOptions *>(&Options)) Win->Save();
  } catch (const ERegistryException &E) {
    return E.what();
  }
  return "";
}

// Example: an absolute XDG_CONFIG_HOME is used as is. An unset, empty or relative one falls back
// to HOME/.config, and a missing or relative HOME yields an empty path. TempConfig restores both
// variables afterwards.
TEST_F(Store, FolderComesFromTheEnvironment) {
  struct Case { const char *Xdg; const char *Home; std::string Want; };
  const Case Cases[] = {
      {"/cfg", "/home/u", "/cfg/Quiltmark/Kelto3D"},
      {nullptr, "/home/u", "/home/u/.config/Quiltmark/Kelto3D"},
      {"", "/home/u", "/home/u/.config/Quiltmark/Kelto3D"},
      {"relative/cfg", "/home/u", "/home/u/.config/Quiltmark/Kelto3D"},
      {nullptr, nullptr, ""},
      {nullptr, "relative-home", ""},
  };
  for (const Case &C : Cases) {
    if (C.Xdg) setenv("XDG_CONFIG_HOME", C.Xdg, 1); else unsetenv("XDG_CONFIG_HOME");
    if (C.Home) setenv("HOME", C.Home, 1); else unsetenv("HOME");
    EXPECT_EQ(TRegistryStore::KeyFolder().string(), C.Want) << (C.Xdg ? C.Xdg : "-") << " " << (C.Home ? C.Home : "-");
  }
}

TEST_F(Store, NoUsableFolderMeansDefaultsAndARefusedSave) {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  TKeltoOptions Kelto;
  EXPECT_TRUE(Kelto.Shadows());
  EXPECT_EQ(SaveError(Kelto), "Failed to set data for 'Options'");
  TWinKeltoOptions Win;
  EXPECT_EQ(Win.Width(), 640);
  EXPECT_EQ(SaveError(Win), "Failed to set data for 'WinOptions'");
}

// A key opened without create fails while the folder is missing and stays closed. Reads and writes
// then fail and create nothing, while OpenKey(true) makes the folder that a later plain open
// finds.
TEST_F(Store, OpenWithoutCreateNeedsTheFolder) {
  TRegistryStore Key;
  EXPECT_FALSE(Key.OpenKey(false));
  EXPECT_FALSE(Key.KeyOpen());
  EXPECT_FALSE(Key.ValueExists("Options"));
  EXPECT_FALSE(Key.WriteBinaryData("Options", {1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(Folder()));
  EXPECT_TRUE(Key.OpenKey(true));
  EXPECT_TRUE(std::filesystem::is_directory(Folder()));
  TRegistryStore Again;
  EXPECT_TRUE(Again.OpenKey(false));
}

// GetDataSize is -1 for a missing value and the byte count otherwise. An empty value still exists
// with size 0.
TEST_F(Store, ValuesAreWholeFilesReplacedAtomically) {
  TRegistryStore Key;
  ASSERT_TRUE(Key.OpenKey(true));
  EXPECT_EQ(Key.GetDataSize("Options"), -1);
  const std::vector<uint8_t> First{0x54, 0x50, 0x46, 0x30, 0, 1, 2, 0xFF};
  ASSERT_TRUE(Key.WriteBinaryData("Options", First));
  EXPECT_EQ(Key.GetDataSize("Options"), 8);
  std::vector<uint8_t> Read;
  ASSERT_TRUE(Key.ReadBinaryData("Options", Read));
  EXPECT_EQ(Read, First);
  EXPECT_EQ(ReadValue("Options"), First);

  // A reader holding the old file keeps seeing the old bytes: the value is a new file.
  std::ifstream Old(Folder() / "Options", std::ios::binary);
  // The stream opened earlier still yields First after this write, which can only hold if the
  // write puts a new file in place of the old one instead of rewriting it.
  ASSERT_TRUE(Key.WriteBinaryData("Options", {9}));
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(Old), std::istreambuf_iterator<char>()), First);
  EXPECT_EQ(ReadValue("Options"), std::vector<uint8_t>{9});
  ASSERT_TRUE(Key.WriteBinaryData("Options", {}));
  EXPECT_EQ(Key.GetDataSize("Options"), 0);
  EXPECT_TRUE(Key.ValueExists("Options"));
  // No temporary file is left behind.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Options"});
}

TEST_F(Store, AFailedWriteKeepsTheOldValueWhole) {
  TKeltoOptions Kelto;
  Kelto.SetShadows(false);
  Kelto.Save();
  const auto Before = ReadValue("Options");
  // A file-size limit makes every write of the new value fail, as a full disk would.
  struct rlimit Saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Saved), 0);
  // Without ignoring SIGXFSZ, going past the limit would kill the test process instead of failing
  // the write.
  const auto OldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit Tiny = Saved;
  // Four bytes is below any options stream; the default one is 21, so every attempt fails.
  Tiny.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Tiny), 0);
  Kelto.SetModelDetail(mdHigh);
  const std::string Error = SaveError(Kelto);
  // The limit and handler are restored before any check, so later file writes in the test and in
  // TearDown are unaffected.
  setrlimit(RLIMIT_FSIZE, &Saved);
  signal(SIGXFSZ, OldHandler);
  EXPECT_EQ(Error, "Failed to set data for 'Options'");
  EXPECT_EQ(ReadValue("Options"), Before);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Options"});
  TKeltoOptions Back;
  EXPECT_FALSE(Back.Shadows());
  EXPECT_EQ(Back.ModelDetail(), mdNormal);
}

// Loading still gives the defaults here, because nothing can be read.
TEST_F(Store, UnwritablePlacesRaiseTheNamedError) {
  // The settings folder cannot be made: a file stands where it would go.
  std::ofstream(Root / "Quiltmark") << "in the way";
  TKeltoOptions Kelto;
  EXPECT_TRUE(Kelto.SoundEnabled());
  EXPECT_EQ(SaveError(Kelto), "Failed to set data for 'Options'");
  std::filesystem::remove(Root / "Quiltmark");

  // The value's name is taken by a folder: nothing to read, and it cannot be replaced.
  std::filesystem::create_directories(Folder() / "WinOptions");
  TWinKeltoOptions Win;
  EXPECT_EQ(Win.Width(), 640);
  Win.SetWidth(800);
  EXPECT_EQ(SaveError(Win), "Failed to set data for 'WinOptions'");
  EXPECT_TRUE(std::filesystem::is_directory(Folder() / "WinOptions"));
}

// A folder with only read and exec for the owner rejects new files. Back still sees the True saved
// before, and TearDown grants full rights again so the folder can be removed.
TEST_F(Store, ReadOnlyFolderRaisesTheNamedError) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TKeltoOptions Kelto;
  Kelto.Save();
  std::filesystem::permissions(Folder(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  Kelto.SetShadows(false);
  EXPECT_EQ(SaveError(Kelto), "Failed to set data for 'Options'");
  TKeltoOptions Back;
  EXPECT_TRUE(Back.Shadows());
}

// Data starts as {1} to show that a failed read empties it.
TEST_F(Store, OnlyRegularFilesOfSensibleSizeAreRead) {
  std::filesystem::create_directories(Folder());
  // A pipe would block a plain read forever.
  ASSERT_EQ(mkfifo((Folder() / "Options").c_str(), 0600), 0);
  TRegistryStore Key;
  ASSERT_TRUE(Key.OpenKey(false));
  EXPECT_FALSE(Key.ValueExists("Options"));
  std::vector<uint8_t> Data{1};
  EXPECT_FALSE(Key.ReadBinaryData("Options", Data));
  EXPECT_TRUE(Data.empty());
  TKeltoOptions Kelto;
  EXPECT_TRUE(Kelto.Shadows());

  // A huge file is not a settings value, even when it starts like one.
  TWinKeltoOptions Small;
  Small.SetWidth(800);
  std::vector<uint8_t> Huge = Small.SaveToStream();
  // One byte over MaxValueSize is rejected, so Width loads as the default 640, while exactly
  // MaxValueSize loads 800. The zero padding after the stream does not stop it from loading.
  Huge.resize(TRegistryStore::MaxValueSize + 1, 0);
  WriteValue("WinOptions", Huge);
  EXPECT_FALSE(Key.ReadBinaryData("WinOptions", Data));
  EXPECT_EQ(TWinKeltoOptions().Width(), 640);
  Huge.resize(TRegistryStore::MaxValueSize);
  WriteValue("WinOptions", Huge);
  EXPECT_EQ(TWinKeltoOptions().Width(), 800);
}

// Every name is rejected by every call, even "x..y" and the five-byte name with an embedded NUL
// (the explicit length keeps it). No file appears in the folder, and Secret outside it is never
// reached. A plain name that only begins with a dot is accepted.
TEST_F(Store, ValueNamesCannotLeaveTheFolder) {
  TRegistryStore Key;
  ASSERT_TRUE(Key.OpenKey(true));
  std::ofstream(Root / "Quiltmark" / "Secret") << "x";
  const std::string Names[] = {"", "..", ".", "../Secret", "a/b", "/etc/passwd", "x..y", std::string("Opt\0x", 5)};
  for (const std::string &Name : Names) {
    EXPECT_FALSE(Key.ValueExists(Name)) << Name;
    EXPECT_EQ(Key.GetDataSize(Name), -1) << Name;
    std::vector<uint8_t> Data;
    EXPECT_FALSE(Key.ReadBinaryData(Name, Data)) << Name;
    EXPECT_FALSE(Key.WriteBinaryData(Name, {1})) << Name;
  }
  EXPECT_TRUE(FolderEntries().empty());
  EXPECT_TRUE(Key.WriteBinaryData(".hidden-but-fine", {1}));
}

}  // namespace
