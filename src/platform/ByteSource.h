// Sequential byte input for the image readers: a file or a block of memory.
//
// The readers ask how much is left before they allocate, so a damaged header that claims
// gigabytes of pixels fails on the bytes actually present instead of allocating first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Game paths are written with backslashes ("Data\Ball.bmp"); returns the path to open: every
// backslash turned into '/', "Data\..." found in the data folder (platform/DataFolder.h).
std::string NativeFileName(const std::string &FileName);

class TByteSource {
 public:
  virtual ~TByteSource() = default;
  // Reads up to Count bytes into Buffer; returns how many arrived (fewer only at the end).
  virtual size_t Read(void *Buffer, size_t Count) = 0;
  // Bytes left from the current position, when the source knows it.
  virtual std::optional<uint64_t> Remaining() const = 0;
  // Everything from the current position to the end.
  std::vector<uint8_t> ReadAll();
};

class TMemorySource : public TByteSource {
 public:
  explicit TMemorySource(std::span<const uint8_t> Bytes) : FBytes(Bytes) {}
  size_t Read(void *Buffer, size_t Count) override;
  std::optional<uint64_t> Remaining() const override { return FBytes.size() - FPosition; }

 private:
  std::span<const uint8_t> FBytes;
  size_t FPosition = 0;
};

// A file opened for reading; closed by the destructor.
class TFileSource : public TByteSource {
 public:
  // Raises EFOpenError "Cannot open file %s" (with FileName as given) when the file
  // cannot be opened for reading or is a directory.
  explicit TFileSource(const std::string &FileName);
  ~TFileSource() override;
  TFileSource(const TFileSource &) = delete;
  TFileSource &operator=(const TFileSource &) = delete;

  size_t Read(void *Buffer, size_t Count) override;
  // Known for regular files only.
  std::optional<uint64_t> Remaining() const override;

 private:
  std::FILE *FFile = nullptr;
};
