/*
 * Maps game paths to the paths to open and reads bytes from memory or from a file. ReadAll
 * allocates once when the source knows how much is left; otherwise it grows in 64 KiB chunks until
 * a read comes back short.
 */
#include "platform/ByteSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/DataFolder.h"
#include "sim/Exceptions.h"

std::string NativeFileName(const std::string &FileName) { return DataFileName(FileName); }

std::vector<uint8_t> TByteSource::ReadAll() {
  std::vector<uint8_t> Result;
  if (const auto Left = Remaining()) {
    Result.resize(static_cast<size_t>(*Left));
    // The second resize trims to what Read delivered, so a file that shrinks after Remaining was
    // asked yields only the bytes that arrived.
    Result.resize(Read(Result.data(), Result.size()));
    return Result;
  }
  // Unknown length (a pipe): grow as the bytes arrive.
  constexpr size_t Chunk = 64 * 1024;
  for (;;) {
    const size_t Old = Result.size();
    Result.resize(Old + Chunk);
    const size_t Got = Read(Result.data() + Old, Chunk);
    Result.resize(Old + Got);
    // A full chunk means more may follow, so a pipe of exactly 64 KiB takes one more Read, which
    // returns 0.
    if (Got < Chunk) return Result;
  }
}

size_t TMemorySource::Read(void *Buffer, size_t Count) {
  // FPosition never passes FBytes.size(), so the subtraction cannot wrap; at the end N is 0 and
  // nothing is copied.
  const size_t N = std::min(Count, FBytes.size() - FPosition);
  if (N > 0) std::memcpy(Buffer, FBytes.data() + FPosition, N);
  FPosition += N;
  return N;
}

TFileSource::TFileSource(const std::string &FileName) {
  FFile = std::fopen(NativeFileName(FileName).c_str(), "rb");
  struct stat Info;
  // fopen may succeed on a directory, so a directory is closed here and refused with the same
  // EFOpenError.
  if (FFile != nullptr && (fstat(fileno(FFile), &Info) != 0 || S_ISDIR(Info.st_mode))) {
    std::fclose(FFile);
    FFile = nullptr;
  }
  if (FFile == nullptr) throw EFOpenError(Format("Cannot open file %s", FileName.c_str()));
}

TFileSource::~TFileSource() { std::fclose(FFile); }

size_t TFileSource::Read(void *Buffer, size_t Count) { return Count == 0 ? 0 : std::fread(Buffer, 1, Count, FFile); }

std::optional<uint64_t> TFileSource::Remaining() const {
  struct stat Info;
  if (fstat(fileno(FFile), &Info) != 0 || !S_ISREG(Info.st_mode)) return std::nullopt;
  const long Position = std::ftell(FFile);
  if (Position < 0) return std::nullopt;
  const auto Size = static_cast<uint64_t>(Info.st_size);
  // A position past the end, after a seek or a file that shrank, gives 0 rather than a wrapped
  // count.
  return Size > static_cast<uint64_t>(Position) ? Size - static_cast<uint64_t>(Position) : 0;
}
