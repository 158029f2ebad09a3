// A private settings folder for one test: XDG_CONFIG_HOME points into a fresh temporary
// folder for the test's lifetime, and HOME and XDG_CONFIG_HOME are restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

class TempConfig : public ::testing::Test {
 protected:
  // The environment is saved before it is changed. mkdtemp fills in the XXXXXX inside Pattern's
  // buffer and creates a folder of its own for each test. HOME is saved too, because tests unset
  // or change it.
  void SetUp() override {
    FSavedXdg = Get("XDG_CONFIG_HOME");
    FSavedHome = Get("HOME");
    std::string Pattern = (std::filesystem::temp_directory_path() / "kelto-options-XXXXXX").string();
    ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
    Root = Pattern;
    setenv("XDG_CONFIG_HOME", Root.c_str(), 1);
  }
  // The environment is restored first. Owner rights are then given back to Root and Folder, which
  // a test may have made read-only, so that remove_all can delete them. The error_code overloads
  // keep cleanup from throwing.
  void TearDown() override {
    Restore("XDG_CONFIG_HOME", FSavedXdg);
    Restore("HOME", FSavedHome);
    std::error_code Error;
    std::filesystem::permissions(Root, std::filesystem::perms::owner_all, Error);
    if (std::filesystem::exists(Folder(), Error))
      std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all, Error);
    std::filesystem::remove_all(Root, Error);
  }

  // SetUp does not create this folder, and some tests check that it is absent.
  std::filesystem::path Folder() const { return Root / "Quiltmark" / "Kelto3D"; }

  // Writes the file directly, not through the store, with trunc replacing any earlier contents.
  void WriteValue(const std::string &Name, const std::vector<uint8_t> &Bytes) {
    std::filesystem::create_directories(Folder());
    std::ofstream Out(Folder() / Name, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char *>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  }
  // Returns nullopt when the file cannot be opened, so a missing value differs from an empty one.
  std::optional<std::vector<uint8_t>> ReadValue(const std::string &Name) const {
    std::ifstream In(Folder() / Name, std::ios::binary);
    if (!In) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }
  // Names of everything in the settings folder.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> Names;
    std::error_code Error;
    // With a missing folder, the error_code makes the list empty instead of raising.
    for (const auto &Entry : std::filesystem::directory_iterator(Folder(), Error))
      Names.push_back(Entry.path().filename().string());
    return Names;
  }

  std::filesystem::path Root;

 private:
  // nullopt marks an unset variable, so Restore can unset it instead of setting it to empty.
  static std::optional<std::string> Get(const char *Name) {
    const char *Value = getenv(Name);
    return Value ? std::optional<std::string>(Value) : std::nullopt;
  }
  static void Restore(const char *Name, const std::optional<std::string> &Value) {
    if (Value)
      setenv(Name, Value->c_str(), 1);
    else
      unsetenv(Name);
  }
  std::optional<std::string> FSavedXdg, FSavedHome;
};

// Builds byte strings from pieces: numbers are single bytes, texts are their characters.
class Bytes {
 public:
  Bytes &operator()(std::initializer_list<int> Values) {
    // Each number keeps only its low 8 bits.
    for (int V : Values) FData.push_back(static_cast<uint8_t>(V));
    return *this;
  }
  Bytes &operator()(const std::string &Text) {
    FData.insert(FData.end(), Text.begin(), Text.end());
    return *this;
  }
  // A short string: length byte then the characters.
  Bytes &Short(const std::string &Text) {
    // The length is one byte, so a text longer than 255 characters gets a wrapped length.
    FData.push_back(static_cast<uint8_t>(Text.size()));
    return (*this)(Text);
  }
  operator std::vector<uint8_t>() const { return FData; }
  const std::vector<uint8_t> &Get() const { return FData; }

 private:
  std::vector<uint8_t> FData;
};
