// Where pictures go, how they are written, and the frame pacer's schedule.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/FramePacer.h"
#include "platform/Screenshot.h"

namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts back what was there.
class TEnvironment {
 public:
  // Only the first Set of a name records its old value, so several Sets of one variable in a test
  // still restore what was there before the test. nullopt records a variable that was unset.
  void Set(const char *Name, const char *Value) {
    if (FSaved.count(Name) == 0) {
      const char *Old = getenv(Name);
      FSaved[Name] = Old != nullptr ? std::optional<std::string>(Old) : std::nullopt;
    }
    if (Value != nullptr)
      setenv(Name, Value, 1);
    else
      unsetenv(Name);
  }
  // Runs when the object leaves scope, also after a failed ASSERT returns early. Variables that
  // were unset before are unset again.
  ~TEnvironment() {
    for (const auto &[Name, Value] : FSaved) {
      if (Value)
        setenv(Name.c_str(), Value->c_str(), 1);
      else
        unsetenv(Name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> FSaved;
};

// Gives each test a fresh folder made by mkdtemp, so tests never share files or see each other's
// leftovers.
class PicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Pattern = (fs::temp_directory_path() / "kelto-pictures-XXXXXX").string();
    ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
    Root = Pattern;
  }
  void TearDown() override {
    std::error_code Error;
    // Owner permissions come back first because a test may leave Root read-only, and remove_all
    // could then not delete its entries. The error_code overloads keep teardown from throwing.
    fs::permissions(Root, fs::perms::owner_all, Error);
    fs::remove_all(Root, Error);
  }
  fs::path Root;
};

// The lookup order is: XDG_PICTURES_DIR when it is absolute; then the XDG_PICTURES_DIR line of
// user-dirs.dirs under XDG_CONFIG_HOME, which may be indented and must be quoted to its end; then
// $HOME/Pictures. In that line $HOME is expanded, and a value that is neither absolute nor starts
// with $HOME is rejected. A commented-out line counts as absent.
TEST_F(PicturesTest, PicturesFolderFollowsTheEnvironmentThenTheUserDirsFile) {
  const std::string Home = (Root / "home").string();
  const std::string Config = (Root / "config").string();
  fs::create_directories(Config);
  struct Case {
    const char *PicturesEnv;   // XDG_PICTURES_DIR, nullptr: unset
    const char *UserDirsLine;  // the file's line, nullptr: no file
    fs::path Expected;
  };
  const Case Cases[] = {
      {"/srv/shots", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/srv/shots"},
      {nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"", fs::path(Home) / "Bilder"},
      {nullptr, "  XDG_PICTURES_DIR=\"/data/pics\"", "/data/pics"},
      {"relative/path", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", fs::path(Home) / "Bilder"},  // not absolute: ignored
      {nullptr, "XDG_PICTURES_DIR=\"relative\"", fs::path(Home) / "Pictures"},            // not allowed by the format
      {nullptr, "XDG_PICTURES_DIR=\"$HOME/unterminated", fs::path(Home) / "Pictures"},
      {nullptr, "# XDG_PICTURES_DIR=\"/nope\"", fs::path(Home) / "Pictures"},
      {nullptr, nullptr, fs::path(Home) / "Pictures"},
  };
  for (const Case &C : Cases) {
    TEnvironment Env;
    Env.Set("HOME", Home.c_str());
    Env.Set("XDG_CONFIG_HOME", Config.c_str());
    Env.Set("XDG_PICTURES_DIR", C.PicturesEnv);
    // Removes the previous case's file, so a case with no line really has no file.
    fs::remove(fs::path(Config) / "user-dirs.dirs");
    if (C.UserDirsLine != nullptr)
      std::ofstream(fs::path(Config) / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                         << C.UserDirsLine << "\n";
    EXPECT_EQ(PicturesFolder(), C.Expected) << (C.UserDirsLine ? C.UserDirsLine : "no file");
  }
  // With HOME, XDG_CONFIG_HOME and XDG_PICTURES_DIR all unset, there is nothing to build a folder
  // from, and the result is an empty path.
  TEnvironment Env;
  Env.Set("HOME", nullptr);
  Env.Set("XDG_CONFIG_HOME", nullptr);
  Env.Set("XDG_PICTURES_DIR", nullptr);
  EXPECT_EQ(PicturesFolder(), fs::path()) << "no home, no pictures folder";
}

// The name is the local time, so TZ is pinned to UTC to get the same expected name on every
// machine. tzset rereads TZ after each change; without it, localtime would keep the zone it read
// before.
TEST(ScreenshotName, IsTheLocalDateAndTime) {
  TEnvironment Env;
  Env.Set("TZ", "UTC");
  tzset();
  EXPECT_EQ(ScreenshotName(1765705245), "Kelto3D-2025-12-14_09-40-45.png");
  Env.Set("TZ", nullptr);
  tzset();
}

// Reads a PNG back with libpng: width, height and RGB rows.
bool ReadPng(const fs::path &Path, int &Width, int &Height, std::vector<uint8_t> &Rows) {
  // The simplified libpng API: begin_read reads the header into Image. Asking for PNG_FORMAT_RGB
  // makes libpng convert whatever format is stored to 3 bytes a pixel. That is why the buffer size
  // from PNG_IMAGE_SIZE, and the bytes read, can be compared directly with what was written. A row
  // stride of 0 means rows packed back to back.
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Image, Path.c_str())) return false;
  Image.format = PNG_FORMAT_RGB;
  Rows.resize(PNG_IMAGE_SIZE(Image));
  Width = static_cast<int>(Image.width);
  Height = static_cast<int>(Image.height);
  return png_image_finish_read(&Image, nullptr, Rows.data(), 0, nullptr) != 0;
}

// 3x2 pixels of 3 bytes are 18 bytes with values i*13, from 0 up to 221, all distinct, so a
// swapped channel or row would show. Exactly one entry left in Root means the writer left no
// temporary file beside a.png.
TEST_F(PicturesTest, APngReadsBackPixelForPixel) {
  const int Width = 3, Height = 2;
  std::vector<uint8_t> Rows;
  for (int i = 0; i < Width * Height * 3; ++i) Rows.push_back(static_cast<uint8_t>(i * 13));
  std::string Error;
  ASSERT_TRUE(WritePngFile(Root / "a.png", Width, Height, Rows, Error)) << Error;
  int W = 0, H = 0;
  std::vector<uint8_t> Back;
  ASSERT_TRUE(ReadPng(Root / "a.png", W, H, Back));
  EXPECT_EQ(W, Width);
  EXPECT_EQ(H, Height);
  EXPECT_EQ(Back, Rows);
  EXPECT_EQ(std::distance(fs::directory_iterator(Root), fs::directory_iterator()), 1) << "no temporary file left";
}

// Each failure fills Error. An existing file is refused with "File exists" and keeps its content.
// A missing folder is reported. A buffer of 3 bytes for a 2x1 picture, which needs 6, is refused.
// A read-only folder gives "Permission denied", checked only when not root, since root can write
// there anyway.
TEST_F(PicturesTest, AWriteFailureSaysWhyAndReplacesNothing) {
  const std::vector<uint8_t> Pixel = {1, 2, 3};
  std::string Error;
  std::ofstream(Root / "old.png") << "an older picture";
  EXPECT_FALSE(WritePngFile(Root / "old.png", 1, 1, Pixel, Error));
  EXPECT_NE(Error.find("File exists"), std::string::npos) << Error;
  std::ifstream Old(Root / "old.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Old), {}), "an older picture");

  Error.clear();
  EXPECT_FALSE(WritePngFile(Root / "missing" / "a.png", 1, 1, Pixel, Error));
  EXPECT_NE(Error.find("No such file or directory"), std::string::npos) << Error;

  Error.clear();
  EXPECT_FALSE(WritePngFile(Root / "b.png", 2, 1, Pixel, Error)) << "rows shorter than the size";
  EXPECT_FALSE(Error.empty());

  if (geteuid() != 0) {
    fs::permissions(Root, fs::perms::owner_read | fs::perms::owner_exec);
    Error.clear();
    EXPECT_FALSE(WritePngFile(Root / "c.png", 1, 1, Pixel, Error));
    EXPECT_NE(Error.find("Permission denied"), std::string::npos) << Error;
  }
}

// Rate 10 means one frame every 100000 microseconds, so just after FrameStarted the wait is above
// 0 and at most that. SleepUntilDue waits until the wait reaches 0. Without a rate, or with
// SetRate(0), nothing is ever waited for, and Restart makes the next frame due at once.
TEST(FramePacer, SchedulesFramesOneStepApartAndNothingWithoutARate) {
  TFramePacer Pacer;
  Pacer.FrameStarted();
  EXPECT_EQ(Pacer.MicrosecondsToNextFrame(), 0) << "no rate, no waiting";
  Pacer.SetRate(10);
  EXPECT_EQ(Pacer.MicrosecondsToNextFrame(), 0) << "the first frame is due at once";
  Pacer.FrameStarted();
  const int64_t Left = Pacer.MicrosecondsToNextFrame();
  EXPECT_GT(Left, 0);
  EXPECT_LE(Left, 100000);
  Pacer.SleepUntilDue();
  EXPECT_EQ(Pacer.MicrosecondsToNextFrame(), 0);
  Pacer.FrameStarted();
  EXPECT_GT(Pacer.MicrosecondsToNextFrame(), 0);
  Pacer.Restart();
  EXPECT_EQ(Pacer.MicrosecondsToNextFrame(), 0) << "after a rest the next frame is due at once";
  Pacer.SetRate(0);
  Pacer.FrameStarted();
  EXPECT_EQ(Pacer.MicrosecondsToNextFrame(), 0);
}

}  // namespace
