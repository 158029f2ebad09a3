// Texture loading: BMP and TGA files into the texture bound to GL_TEXTURE_2D.
//
// The readers are separate from OpenGL: ReadTGA and BitmapTextureImage give the exact
// pixel block OpenGL receives, UploadTextureImage hands it over. Each load allocates one
// buffer of exactly Components x Width x Height bytes (rows packed, top row of the
// buffer = texture row t = 0) and frees it before returning; the file is always closed.
//
// Main thread only for everything that touches OpenGL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "options/KeltoOptions.h"
#include "platform/Bitmap.h"
#include "platform/ByteSource.h"
#include "platform/GL.h"

// The pixels of one texture image, as OpenGL gets them.
struct TTextureImage {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Components = 0;  // 1, 3 or 4; passed as the internal format
  GLenum Format = 0;       // GL_BGR_EXT, GL_RGB or GL_RGBA
  std::vector<uint8_t> Pixels;
};

// What a TextureFiltering value asks for.
struct TTextureFilter {
  GLint MagFilter;
  GLint MinFilter;
  bool BuildMipmaps;
};
// The filtering table; a value outside the enumeration gets tfMipMapLinear's entry.
TTextureFilter TextureFilter(TTextureFiltering Filtering);
// The option in force now: GlobalOptions' TextureFiltering, tfMipMapLinear without options.
TTextureFiltering CurrentTextureFiltering();

// True when the extension of the file-name part (from its last '.') is ".tga" in any
// letter case.
bool IsTGAFileName(const std::string &FileName);

// Reads an uncompressed 24- or 32-bit true-colour TGA: the bytes as stored, rows in file
// order, format GL_RGB or GL_RGBA. Anything else raises EInvalidOperation "Invalid TGA
// file"; nothing is allocated beyond what the source actually holds.
TTextureImage ReadTGA(TByteSource &Source);
// The rows of a loaded bitmap, top row first: 24 bits as GL_BGR_EXT, 32 bits as GL_RGBA;
// every other format (palette pictures included) is first converted to 32 bits.
TTextureImage BitmapTextureImage(TBitmap &Bitmap);

// Hands Image to the bound texture: the whole mipmap chain through GLU, or level 0 only.
// Rows are read tightly packed whatever the unpack alignment was; it is restored after.
void UploadTextureImage(const TTextureImage &Image, bool BuildMipmaps);

// By extension: LoadTGATexture, or read as a bitmap and LoadBitmapTexture. Sets no filters.
void LoadTextureFile(const std::string &FileName, bool BuildMipmaps);
void LoadBitmapTexture(TBitmap &Bitmap, bool BuildMipmaps);
// EFOpenError "Cannot open file %s", or EInvalidOperation "Invalid TGA file". Sets no filters.
void LoadTGATexture(const std::string &FileName, bool BuildMipmaps);
