#include "engine/Textures.h"

#include <array>
#include <cstring>
#include <strings.h>

#include "sim/Exceptions.h"

namespace {

[[noreturn]] void InvalidTGA() { throw EInvalidOperation("Invalid TGA file"); }

// ID length 0, no colour map, type 2 (uncompressed true colour), colour-map fields 0,
// origin (0, 0).
constexpr std::array<uint8_t, 12> TGAPattern = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Reads exactly Count bytes into Pixels (which ends up that long), or fails. A source
// that does not know its length is read in bounded steps, so a lying header cannot make
// us allocate more than actually arrives.
bool ReadExactly(TByteSource &Source, std::vector<uint8_t> &Pixels, uint64_t Count) {
  if (const auto Left = Source.Remaining()) {
    if (*Left < Count) return false;
    Pixels.resize(static_cast<size_t>(Count));
    return Source.Read(Pixels.data(), Pixels.size()) == Pixels.size();
  }
  constexpr uint64_t Step = 1 << 20;
  while (Pixels.size() < Count) {
    const size_t Old = Pixels.size();
    const size_t Want = static_cast<size_t>(std::min<uint64_t>(Step, Count - Old));
    Pixels.resize(Old + Want);
    if (Source.Read(Pixels.data() + Old, Want) != Want) return false;
  }
  return true;
}

}  // namespace

TTextureFilter TextureFilter(TTextureFiltering Filtering) {
  switch (Filtering) {
    case tfLinear: return {GL_LINEAR, GL_LINEAR, false};
    case tfNearest: return {GL_NEAREST, GL_NEAREST, false};
    case tfMipMapNearest: return {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, true};
    case tfMipMapLinear:
    default: return {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, true};
  }
}

TTextureFiltering CurrentTextureFiltering() {
  return GlobalOptions != nullptr ? GlobalOptions->TextureFiltering() : tfMipMapLinear;
}

bool IsTGAFileName(const std::string &FileName) {
  const size_t NameStart = FileName.find_last_of("\\/");
  const size_t Dot = FileName.rfind('.');
  if (Dot == std::string::npos || (NameStart != std::string::npos && Dot < NameStart)) return false;
  return strcasecmp(FileName.c_str() + Dot, ".tga") == 0;
}

TTextureImage ReadTGA(TByteSource &Source) {
  std::array<uint8_t, 18> Header;
  if (Source.Read(Header.data(), 12) != 12 || std::memcmp(Header.data(), TGAPattern.data(), 12) != 0) InvalidTGA();
  if (Source.Read(Header.data() + 12, 6) != 6) InvalidTGA();

  TTextureImage Image;
  Image.Width = Header[12] + 256 * Header[13];
  Image.Height = Header[14] + 256 * Header[15];
  if (Image.Width == 0 || Image.Height == 0) InvalidTGA();
  switch (Header[16]) {
    case 24:
      Image.Format = GL_RGB;
      Image.Components = 3;
      break;
    case 32:
      Image.Format = GL_RGBA;
      Image.Components = 4;
      break;
    default: InvalidTGA();
  }
  // Stored rows go up as they are: no byte swapping, no flip by the origin bits.
  const uint64_t Size = static_cast<uint64_t>(Image.Width) * Image.Height * Image.Components;
  if (!ReadExactly(Source, Image.Pixels, Size)) InvalidTGA();
  return Image;
}

TTextureImage BitmapTextureImage(TBitmap &Bitmap) {
  if (Bitmap.Width() <= 0 || Bitmap.Height() <= 0) throw EInvalidGraphic("Bitmap image is not valid");
  TTextureImage Image;
  switch (Bitmap.PixelFormat()) {
    case pf24bit:
      Image.Format = GL_BGR_EXT;
      Image.Components = 3;
      break;
    case pf32bit:
      Image.Format = GL_RGBA;
      Image.Components = 4;
      break;
    default:
      // Palette pictures too: handed over as colour indices, OpenGL would look every
      // index up in its (empty) pixel maps and the texture would come out black.
      Bitmap.ConvertTo32Bit();
      Image.Format = GL_RGBA;
      Image.Components = 4;
      break;
  }
  Image.Width = Bitmap.Width();
  Image.Height = Bitmap.Height();
  const size_t RowSize = static_cast<size_t>(Image.Components) * Image.Width;
  Image.Pixels.resize(RowSize * Image.Height);
  for (int32_t r = 0; r < Image.Height; ++r)
    std::memcpy(Image.Pixels.data() + RowSize * r, Bitmap.ScanLine(r), RowSize);
  return Image;
}

void UploadTextureImage(const TTextureImage &Image, bool BuildMipmaps) {
  // Rows are packed without padding; OpenGL's default alignment of 4 would read past the
  // end of a 3-component (or 1-component) image whose row is not a multiple of 4 bytes.
  GLint Alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &Alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (BuildMipmaps)
    gluBuild2DMipmaps(GL_TEXTURE_2D, Image.Components, Image.Width, Image.Height, Image.Format, GL_UNSIGNED_BYTE,
                      Image.Pixels.data());
  else
    glTexImage2D(GL_TEXTURE_2D, 0, Image.Components, Image.Width, Image.Height, 0, Image.Format, GL_UNSIGNED_BYTE,
                 Image.Pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, Alignment);
}

void LoadBitmapTexture(TBitmap &Bitmap, bool BuildMipmaps) {
  UploadTextureImage(BitmapTextureImage(Bitmap), BuildMipmaps);
}

void LoadTGATexture(const std::string &FileName, bool BuildMipmaps) {
  TTextureImage Image;
  {
    TFileSource File(FileName);
    Image = ReadTGA(File);
  }
  UploadTextureImage(Image, BuildMipmaps);
}

void LoadTextureFile(const std::string &FileName, bool BuildMipmaps) {
  if (IsTGAFileName(FileName)) {
    LoadTGATexture(FileName, BuildMipmaps);
    return;
  }
  TBitmap Bitmap;
  Bitmap.LoadFromFile(FileName);
  LoadBitmapTexture(Bitmap, BuildMipmaps);
}
