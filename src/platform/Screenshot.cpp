/*
 * Finds the player's pictures folder, builds time-stamped screenshot names and writes RGB frames
 * as PNG files. WritePngFile makes a temporary file beside the target with mkstemp and encodes
 * into it through libpng. TPngWrite holds the file, the libpng structures and the error text, and
 * its destructor frees whatever is still held. libpng errors reach PngError, which stores the
 * message and longjmps back to the setjmp in Encode. After fsync the picture is hard-linked into
 * place, or renamed as a fallback, and the temporary name is removed in every case.
 */
#include "platform/Screenshot.h"

#include "platform/RegistryStore.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The pictures folder as the user-dirs file names it: a line XDG_PICTURES_DIR="$HOME/..."
// or XDG_PICTURES_DIR="/...". Empty when the file or the line is missing or malformed.
fs::path PicturesFromUserDirs(const fs::path &Home) {
  // XDG_CONFIG_HOME wins even when Home is empty; only without it does an empty Home end the
  // search.
  fs::path Config = AbsoluteFromEnv("XDG_CONFIG_HOME");
  if (Config.empty()) {
    if (Home.empty()) return {};
    Config = Home / ".config";
  }
  std::ifstream File(Config / "user-dirs.dirs");
  std::string Line;
  fs::path Found;
  // Reading stops after 1000 lines. A later matching line overrides an earlier one, because Found
  // is reassigned each time.
  for (int Lines = 0; Lines < 1000 && std::getline(File, Line); ++Lines) {
    const std::string Key = "XDG_PICTURES_DIR=\"";
    const size_t Start = Line.find_first_not_of(" \t");
    // Leading blanks are skipped, but the key and its opening quote must follow them directly.
    if (Start == std::string::npos || Line.compare(Start, Key.size(), Key) != 0) continue;
    const size_t ValueStart = Start + Key.size();
    const size_t End = Line.find('"', ValueStart);
    if (End == std::string::npos) continue;
    const std::string Value = Line.substr(ValueStart, End - ValueStart);
    // With Home /home/p, "$HOME/Shots" gives /home/p/Shots (substr(6) drops "$HOME/"). A relative
    // value or another variable leaves Found as it was.
    if (Value.rfind("$HOME/", 0) == 0 && !Home.empty())
      Found = Home / Value.substr(6);
    else if (Value == "$HOME" && !Home.empty())
      Found = Home;
    else if (!Value.empty() && Value.front() == '/')
      Found = Value;
  }
  return Found;
}

std::string SystemText(int Code) { return std::generic_category().message(Code); }

struct TPngWrite {
  std::FILE *File = nullptr;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::string Error;
  // The destructor closes File only while it is still set; WritePngFile clears it after its own
  // fclose, so the file is never closed twice.
  ~TPngWrite() {
    if (Png != nullptr) png_destroy_write_struct(&Png, Info != nullptr ? &Info : nullptr);
    if (File != nullptr) std::fclose(File);
  }
};

void PngError(png_structp Png, png_const_charp Message) {
  auto *Write = static_cast<TPngWrite *>(png_get_error_ptr(Png));
  Write->Error = Message;
  // libpng needs its error callback not to return; this jumps back to the setjmp in Encode.
  png_longjmp(Png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: nothing with a destructor may live in this function.
bool Encode(TPngWrite &Write, int Width, int Height, const uint8_t *Rows) {
  // A nonzero return means PngError jumped here, and Write.Error already holds libpng's message.
  if (setjmp(png_jmpbuf(Write.Png))) return false;
  png_init_io(Write.Png, Write.File);
  png_set_IHDR(Write.Png, Write.Info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Write.Png, Write.Info);
  for (int y = 0; y < Height; ++y)
    png_write_row(Write.Png, const_cast<png_bytep>(Rows + static_cast<size_t>(y) * 3 * static_cast<size_t>(Width)));
  png_write_end(Write.Png, nullptr);
  return true;
}

}  // namespace

fs::path PicturesFolder() {
  if (fs::path Pictures = AbsoluteFromEnv("XDG_PICTURES_DIR"); !Pictures.empty()) return Pictures;
  const fs::path Home = AbsoluteFromEnv("HOME");
  if (fs::path Pictures = PicturesFromUserDirs(Home); !Pictures.empty()) return Pictures;
  // Without an absolute HOME, none of the fallbacks can be built.
  return Home.empty() ? fs::path() : Home / "Pictures";
}

std::string LocalDateStamp(std::time_t When) {
  std::tm Local{};
  localtime_r(&When, &Local);
  char Text[64];
  std::strftime(Text, sizeof Text, "%Y-%m-%d_%H-%M-%S", &Local);
  return Text;
}

std::string ScreenshotName(std::time_t When) { return "Kelto3D-" + LocalDateStamp(When) + ".png"; }

bool WritePngFile(const fs::path &Path, int Width, int Height, const std::vector<uint8_t> &Rows, std::string &Error) {
  // The product is taken in size_t: a 4 x 2 picture needs exactly 24 bytes.
  if (Width <= 0 || Height <= 0 || Rows.size() != static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3) {
    Error = "the picture is empty";
    return false;
  }
  // Appended piece by piece: GCC 12 at -O3 takes "." + name for an overlapping copy (a
  // false -Wrestrict that breaks the Release build).
  std::string Hidden = ".";
  Hidden += Path.filename().string();
  Hidden += ".XXXXXX";
  // For shot.png this gives ".shot.png.XXXXXX" in the same folder. mkstemp rewrites the X's in
  // place, and the same folder keeps the later link or rename on one file system.
  std::string Temporary = (Path.parent_path() / Hidden).string();
  const int Fd = ::mkstemp(Temporary.data());
  if (Fd < 0) {
    Error = "cannot write in " + Path.parent_path().string() + ": " + SystemText(errno);
    return false;
  }
  bool Written = false;
  {
    TPngWrite Write;
    // On success the stream owns Fd; on failure Fd is still open and must be closed here.
    Write.File = ::fdopen(Fd, "wb");
    if (Write.File == nullptr) {
      ::close(Fd);
      Write.Error = SystemText(errno);
    } else {
      // Passing &Write as the error pointer is how PngError reaches Write.Error.
      Write.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &Write, PngError, PngWarning);
      if (Write.Png != nullptr) Write.Info = png_create_info_struct(Write.Png);
      // When Png is null, Info stays null too, so both failures report "out of memory".
      if (Write.Info == nullptr) Write.Error = "out of memory";
      else Written = Encode(Write, Width, Height, Rows.data());
      // The data is flushed and synced before the picture becomes visible under Path.
      if (Written && (std::fflush(Write.File) != 0 || ::fsync(::fileno(Write.File)) != 0)) {
        Written = false;
        Write.Error = SystemText(errno);
      }
      const int Closed = std::fclose(Write.File);
      Write.File = nullptr;
      // A close failure counts only when everything before it succeeded, so the first error is the
      // one kept.
      if (Written && Closed != 0) {
        Written = false;
        Write.Error = SystemText(errno);
      }
    }
    // The block ends here so that TPngWrite's destructor runs before the picture is linked.
    if (!Written) Error = "cannot write " + Path.string() + ": " + Write.Error;
  }
  // A hard link never replaces an existing picture, unlike a rename; where the file system
  // has no links, the rename goes ahead only while no picture of that name exists.
  if (Written && ::link(Temporary.c_str(), Path.c_str()) != 0) {
    // errno is saved before fs::exists can change it.
    const int Code = errno;
    std::error_code Exists;
    // EEXIST refuses outright; any other link error falls back to rename only while Path does not
    // exist.
    const bool Renamed = Code != EEXIST && !fs::exists(Path, Exists) && ::rename(Temporary.c_str(), Path.c_str()) == 0;
    if (!Renamed) {
      Written = false;
      Error = "cannot write " + Path.string() + ": " + SystemText(Code);
    }
  }
  ::unlink(Temporary.c_str());
  // The temporary name was unlinked just before this in every case: after a link it was a second
  // name, after a rename it is already gone, and after a failure it removes the partial file.
  return Written;
}
