/*
 * Keeps each settings value as one file inside a per-user folder that is worked out from
 * XDG_CONFIG_HOME or HOME. OpenKey finds that folder, makes it if asked, and stores it in FFolder.
 * Every value operation then goes through ValuePath, which gives an empty path while FFolder is
 * empty or the name is refused, and each caller treats that empty path as failure. Size and
 * existence come from fstat on a descriptor opened without blocking, while whole reads and writes
 * go to the DataStore helpers, and their error text is thrown away.
 */
#include "platform/RegistryStore.h"

#include "platform/DataStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

fs::path AbsoluteFromEnv(const char *Variable) {
  const char *Value = std::getenv(Variable);
  // A variable set to the empty string counts the same as an unset one.
  if (Value == nullptr || *Value == '\0') return {};
  fs::path Path(Value);
  // A relative value such as HOME=home/me gives an empty path, so the caller moves on to its
  // fallback.
  return Path.is_absolute() ? Path : fs::path();
}

namespace {

bool AllowedValueName(const std::string &Name) {
  if (Name.empty()) return false;
  // A std::string can hold an embedded NUL, which c_str() would cut short into another name.
  if (Name.find('/') != std::string::npos || Name.find('\0') != std::string::npos) return false;
  // Any two dots are refused, so "a..b" is rejected as well as "..".
  if (Name.find("..") != std::string::npos || Name == ".") return false;
  return true;
}

// Opens a value for reading without blocking on a pipe; -1 unless it is a regular file.
int OpenRegularFile(const fs::path &Path, struct stat &Info) {
  // O_NONBLOCK keeps open from waiting on a FIFO that has no writer.
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) return -1;
  // fstat on the descriptor checks the very object that was opened, not whatever the path names a
  // moment later.
  if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    ::close(Fd);
    return -1;
  }
  return Fd;
}

}  // namespace

fs::path TRegistryStore::KeyFolder() {
  fs::path Config = AbsoluteFromEnv("XDG_CONFIG_HOME");
  if (Config.empty()) {
    const fs::path Home = AbsoluteFromEnv("HOME");
    if (Home.empty()) return {};
    Config = Home / ".config";
  }
  return Config / "Quiltmark" / "Kelto3D";
}

bool TRegistryStore::OpenKey(bool CanCreate) {
  // Clearing first means that any failure below leaves the key closed.
  FFolder.clear();
  const fs::path Folder = KeyFolder();
  if (Folder.empty()) return false;
  std::error_code Error;
  // The error is ignored here; the is_directory check that follows decides the result.
  if (CanCreate) fs::create_directories(Folder, Error);
  if (!fs::is_directory(Folder, Error)) return false;
  FFolder = Folder;
  return true;
}

fs::path TRegistryStore::ValuePath(const std::string &Name) const {
  if (FFolder.empty() || !AllowedValueName(Name)) return {};
  return FFolder / Name;
}

// An empty value still exists, because a size of 0 passes the >= 0 test.
bool TRegistryStore::ValueExists(const std::string &Name) const { return GetDataSize(Name) >= 0; }

int64_t TRegistryStore::GetDataSize(const std::string &Name) const {
  const fs::path Path = ValuePath(Name);
  if (Path.empty()) return -1;
  struct stat Info;
  const int Fd = OpenRegularFile(Path, Info);
  if (Fd < 0) return -1;
  ::close(Fd);
  return static_cast<int64_t>(Info.st_size);
}

bool TRegistryStore::ReadBinaryData(const std::string &Name, std::vector<uint8_t> &Data) const {
  Data.clear();
  const fs::path Path = ValuePath(Name);
  if (Path.empty()) return false;
  std::string Ignored;
  return ReadWholeFile(Path, MaxValueSize, Data, Ignored);
}

bool TRegistryStore::WriteBinaryData(const std::string &Name, const std::vector<uint8_t> &Data) {
  const fs::path Path = ValuePath(Name);
  if (Path.empty()) return false;
  std::string Ignored;
  return WriteFileAtomically(Path, Data, Ignored);
}
