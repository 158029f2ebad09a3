#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

fs::path AbsoluteFromEnv(const char *Variable) {
  const char *Value = std::getenv(Variable);
  if (Value == nullptr || *Value == '\0') return {};
  fs::path Path(Value);
  return Path.is_absolute() ? Path : fs::path();
}

namespace {

bool AllowedValueName(const std::string &Name) {
  if (Name.empty()) return false;
  if (Name.find('/') != std::string::npos || Name.find('\0') != std::string::npos) return false;
  if (Name.find("..") != std::string::npos || Name == ".") return false;
  return true;
}

// A file descriptor closed by the destructor.
class TFileHandle {
 public:
  explicit TFileHandle(int Fd) : FFd(Fd) {}
  ~TFileHandle() {
    if (FFd >= 0) ::close(FFd);
  }
  TFileHandle(const TFileHandle &) = delete;
  TFileHandle &operator=(const TFileHandle &) = delete;
  int Get() const { return FFd; }
  // Closes now and reports whether the close succeeded (a late write error shows here).
  bool Close() {
    const int Fd = FFd;
    FFd = -1;
    return ::close(Fd) == 0;
  }

 private:
  int FFd;
};

// Opens a value for reading without blocking on a pipe; -1 unless it is a regular file.
int OpenRegularFile(const fs::path &Path, struct stat &Info) {
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) return -1;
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
  FFolder.clear();
  const fs::path Folder = KeyFolder();
  if (Folder.empty()) return false;
  std::error_code Error;
  if (CanCreate) fs::create_directories(Folder, Error);
  if (!fs::is_directory(Folder, Error)) return false;
  FFolder = Folder;
  return true;
}

fs::path TRegistryStore::ValuePath(const std::string &Name) const {
  if (FFolder.empty() || !AllowedValueName(Name)) return {};
  return FFolder / Name;
}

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
  struct stat Info;
  TFileHandle File(OpenRegularFile(Path, Info));
  if (File.Get() < 0 || Info.st_size < 0 || static_cast<uint64_t>(Info.st_size) > MaxValueSize) return false;
  // Read to the end rather than trusting the size: the file may change under us.
  uint8_t Buffer[4096];
  for (;;) {
    const ssize_t Got = ::read(File.Get(), Buffer, sizeof Buffer);
    if (Got == 0) break;
    if (Got < 0) {
      if (errno == EINTR) continue;
      Data.clear();
      return false;
    }
    if (Data.size() + static_cast<size_t>(Got) > MaxValueSize) {
      Data.clear();
      return false;
    }
    Data.insert(Data.end(), Buffer, Buffer + Got);
  }
  return true;
}

bool TRegistryStore::WriteBinaryData(const std::string &Name, const std::vector<uint8_t> &Data) {
  const fs::path Path = ValuePath(Name);
  if (Path.empty()) return false;
  std::string Temporary = (FFolder / ("." + Name + ".XXXXXX")).string();
  const int Fd = ::mkstemp(Temporary.data());
  if (Fd < 0) return false;
  TFileHandle File(Fd);
  bool Written = true;
  size_t Done = 0;
  while (Written && Done < Data.size()) {
    const ssize_t Put = ::write(File.Get(), Data.data() + Done, Data.size() - Done);
    if (Put < 0 && errno == EINTR) continue;
    if (Put <= 0)
      Written = false;
    else
      Done += static_cast<size_t>(Put);
  }
  // mkstemp makes the file private (0600); settings are readable by their owner only.
  Written = Written && ::fsync(File.Get()) == 0;
  Written = File.Close() && Written;
  if (Written && ::rename(Temporary.c_str(), Path.c_str()) == 0) return true;
  ::unlink(Temporary.c_str());
  return false;
}
