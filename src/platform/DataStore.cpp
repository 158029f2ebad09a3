#include "platform/DataStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

fs::path AbsoluteFromEnv(const char *Variable);  // RegistryStore.cpp

namespace {

// A file descriptor closed by the destructor.
class TFd {
 public:
  explicit TFd(int Fd) : FFd(Fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd &) = delete;
  TFd &operator=(const TFd &) = delete;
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

}  // namespace

fs::path UserDataFolder() {
  fs::path Base = AbsoluteFromEnv("XDG_DATA_HOME");
  if (Base.empty()) {
    const fs::path Home = AbsoluteFromEnv("HOME");
    if (Home.empty()) return {};
    Base = Home / ".local" / "share";
  }
  return Base / "Quiltmark" / "Kelto3D";
}

namespace {

// What a player can do about a folder they may not write in.
std::string Remedy(int Code) {
  if (Code == EACCES || Code == EPERM || Code == EROFS)
    return " (make it writable, or set XDG_DATA_HOME to a folder you can write in)";
  return {};
}

}  // namespace

bool WriteFileAtomically(const fs::path &Path, const std::vector<uint8_t> &Data, std::string &Error) {
  // A folder that cannot be made is the cause of everything after it: named with its own
  // reason (a parent without write permission), not as the file that then cannot be made.
  std::error_code Code;
  fs::create_directories(Path.parent_path(), Code);
  std::error_code Ignored;
  if (Code && !fs::is_directory(Path.parent_path(), Ignored)) {
    Error = "cannot make the folder " + Path.parent_path().string() + ": " + std::strerror(Code.value()) +
            Remedy(Code.value());
    return false;
  }
  // Appended rather than "." + name: GCC 12 at -O3 takes the latter for an overlapping copy.
  std::string Name = ".";
  Name += Path.filename().string();
  Name += ".XXXXXX";
  std::string Temporary = (Path.parent_path() / Name).string();
  TFd File(::mkstemp(Temporary.data()));
  if (File.Get() < 0) {
    const int Failure = errno;
    Error = "cannot write in " + Path.parent_path().string() + ": " + std::strerror(Failure) + Remedy(Failure);
    return false;
  }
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
  // mkstemp makes the file private (0600).
  Written = Written && ::fsync(File.Get()) == 0;
  Written = File.Close() && Written;
  if (Written && ::rename(Temporary.c_str(), Path.c_str()) == 0) return true;
  Error = "cannot write " + Path.string() + ": " + std::strerror(errno);
  ::unlink(Temporary.c_str());
  return false;
}

bool ReadWholeFile(const fs::path &Path, size_t MaxBytes, std::vector<uint8_t> &Data, std::string &Error,
                   bool *Missing) {
  Data.clear();
  if (Missing != nullptr) *Missing = false;
  // Without blocking on a pipe; only a regular file is read.
  TFd File(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (File.Get() < 0) {
    if (Missing != nullptr) *Missing = errno == ENOENT;
    Error = std::strerror(errno);
    return false;
  }
  struct stat Info;
  if (::fstat(File.Get(), &Info) != 0 || !S_ISREG(Info.st_mode)) {
    Error = "not a file";
    return false;
  }
  if (Info.st_size < 0 || static_cast<uint64_t>(Info.st_size) > MaxBytes) {
    Error = "larger than " + std::to_string(MaxBytes) + " bytes";
    return false;
  }
  // Read to the end rather than trusting the size: the file may change under us.
  uint8_t Buffer[65536];
  for (;;) {
    const ssize_t Got = ::read(File.Get(), Buffer, sizeof Buffer);
    if (Got == 0) break;
    if (Got < 0) {
      if (errno == EINTR) continue;
      Error = std::strerror(errno);
      Data.clear();
      return false;
    }
    if (Data.size() + static_cast<size_t>(Got) > MaxBytes) {
      Error = "larger than " + std::to_string(MaxBytes) + " bytes";
      Data.clear();
      return false;
    }
    Data.insert(Data.end(), Buffer, Buffer + Got);
  }
  return true;
}
