#include "sound/SyncXAudioPlayer.h"

#include <atomic>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "sim/NewGeometry.h"
#include "platform/DataFolder.h"
#include "sim/Exceptions.h"
#include "sound/XAudioThreadPlayer.h"

void XACheck(int Result) {
  if (Result != MPG123_OK) throw Exception(Format("Invalid return value: %d", Result));
}

const char *DSErrorText(TAudioResult Result) {
  switch (static_cast<uint32_t>(Result)) {
    case 0x80004001: return "The function called is not supported at this time.";
    case 0x80004002: return "The requested COM interface is not available.";
    case 0x80004005: return "An undetermined error occurred inside the DirectSound subsystem.";
    case 0x80040110: return "The object does not support aggregation.";
    case 0x8007000E:
      return "The DirectSound subsystem could not allocate sufficient memory to complete the caller\xB4s request.";
    case 0x80070057: return "An invalid parameter was passed to the returning function.";
    case 0x8878000A:
      return "The request failed because resources, such as a priority level, were already in use by another caller.";
    case 0x8878001E: return "The control (volume, pan, and so forth) requested by the caller is not available.";
    case 0x88780032: return "This function is not valid for the current state of this object.";
    case 0x88780046: return "The caller does not have the priority level required for the function to succeed.";
    case 0x88780064: return "The specified wave format is not supported.";
    case 0x88780078: return "No sound driver is available for use.";
    case 0x88780082: return "The object is already initialized.";
    case 0x88780096: return "The buffer memory has been lost and must be restored.";
    case 0x887800A0:
      return "Another application has a higher priority level, preventing this call from succeeding.";
    case 0x887800AA:
      return "The IDirectSound::Initialize method has not been called or has not been called successfully "
             "before other methods were called.";
    default: return "Unrecognized Error";
  }
}

void DSCheck(TAudioResult Result) {
  if (Result != DS_OK) throw Exception(Format("DirectSoundError: %s", DSErrorText(Result)));
}

namespace {

// libmpg123 before 1.27 needs one global initialisation; later versions ignore it.
void InitDecoderLibrary() {
  static std::once_flag Once;
  std::call_once(Once, [] { mpg123_init(); });
}

std::string NativePath(const std::string &Name) { return DataFileName(Name); }

// Bytes of the ID3v2 tag that starts a file (header, body, footer), or 0 when Block does
// not start with one. Block holds the file's first bytes.
long Id3v2TagBytes(const uint8_t *Block, size_t Bytes) {
  if (Bytes < 10 || Block[0] != 'I' || Block[1] != 'D' || Block[2] != '3') return 0;
  long Size = 0;
  for (int I = 6; I < 10; ++I) Size = (Size << 7) | (Block[I] & 0x7F);  // sync-safe
  const bool Footer = (Block[5] & 0x10) != 0;
  return 10 + Size + (Footer ? 10 : 0);
}

}  // namespace

TXAudioFile::TXAudioFile(TXAudioPlayer &Player, const std::string &FileName, bool AutoPlay)
    : TXAudioFile(Player, FileName) {
  CreateBuffer();
  if (AutoPlay) Play();
}

TXAudioFile::TXAudioFile(TXAudioPlayer &Player, const std::string &FileName) : FPlayer(Player) {
  InitDecoderLibrary();
  int Result = MPG123_OK;
  FDecoder.reset(mpg123_new(nullptr, &Result));
  if (!FDecoder) XACheck(Result != MPG123_OK ? Result : MPG123_ERR);
  // Quiet: damaged input is normal here and must not spam standard error. No gapless
  // trimming: the sound is heard exactly as decoded, frame by frame. ID3v2 tags are
  // skipped without being kept (a tag may carry megabytes of pictures).
  XACheck(mpg123_param(FDecoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0));
  XACheck(mpg123_param(FDecoder.get(), MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0));
  // Bytes that are not MPEG audio (damage, tags at the end) are skipped however many there
  // are, and play as nothing rather than as an error.
  XACheck(mpg123_param(FDecoder.get(), MPG123_RESYNC_LIMIT, -1, 0));
  // One output format for every file: the decoder resamples any MPEG rate to 44100 Hz and
  // turns mono into two equal channels.
  XACheck(mpg123_param(FDecoder.get(), MPG123_ADD_FLAGS, MPG123_AUTO_RESAMPLE, 0));
  XACheck(mpg123_format_none(FDecoder.get()));
  XACheck(mpg123_format(FDecoder.get(), long(AUDIO_OUTPUT_RATE), MPG123_STEREO, MPG123_ENC_SIGNED_16));
  XACheck(mpg123_open_feed(FDecoder.get()));
  if (!FileName.empty() && !OpenStream(FileName)) FPlayer.ReportSoundFile(FileName);
  FInputBuffer.reset(new uint8_t[InputBlockSize]);
}

TXAudioFile::~TXAudioFile() {
  FBuffer.reset();
  FDecoder.reset();
}

void TXAudioFile::CreateBuffer() {
  DSCheck(FPlayer.FDirectSound->CreateSoundBuffer(GetBufferDesc(), FBuffer));
  std::array<TAudioNotify, SegmentCount> Positions;
  for (int I = 0; I < SegmentCount; ++I) {
    Positions[I].Offset = uint32_t(((I + 1) % SegmentCount) * SegmentSize);
    Positions[I].Event = &FEvents[I];
  }
  DSCheck(FBuffer->SetNotificationPositions(Positions.data(), SegmentCount));
}

TAudioBufferDesc TXAudioFile::GetBufferDesc() const {
  TAudioBufferDesc Desc;
  Desc.Flags = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2;
  Desc.BufferBytes = SegmentCount * SegmentSize;
  return Desc;
}

bool TXAudioFile::OpenStream(const std::string &FileName) {
  FStream.reset();
  ResetDecoder();
  FFileName = FileName;
  FStreamBytes = 0;
  FFrameSearchEnd = FrameSearchBytes;
  FFrameFound = false;
  const std::string Path = NativePath(FileName);
  // Checked before opening: opening a named pipe waits for a writer.
  std::error_code Error;
  if (!std::filesystem::is_regular_file(Path, Error)) return false;
  FStream.reset(std::fopen(Path.c_str(), "rb"));
  return FStream != nullptr;
}

void TXAudioFile::ResetDecoder() {
  FDecodedBytes = 0;
  FDecodedData = nullptr;
  XACheck(mpg123_close(FDecoder.get()));
  XACheck(mpg123_open_feed(FDecoder.get()));
}

void TXAudioFile::Play() {
  if (FPlaying) return;
  FEndSegment = -1;
  FNextSegment = 0;
  FEvents[SegmentCount - 1].ResetEvent();
  // A stopped buffer keeps its cursor; the prefilled sound starts at segment 0.
  DSCheck(FBuffer->SetCurrentPosition(0));
  for (int I = 0; I < SegmentCount - 1; ++I) {
    FillNextSegment();
    FEvents[I].ResetEvent();
  }
  DSCheck(FBuffer->Play(DSBPLAY_LOOPING));
  FPlaying = true;
}

void TXAudioFile::Stop() {
  if (!FPlaying) return;
  DSCheck(FBuffer->Stop());
  FPlaying = false;
}

void TXAudioFile::SetPitch(float Factor) {
  if (!FPlaying) return;
  double Hertz = std::nearbyint(double(Factor) * AUDIO_OUTPUT_RATE);  // ties to even
  if (!(Hertz >= DSBFREQUENCY_MIN)) Hertz = DSBFREQUENCY_MIN;
  if (Hertz > DSBFREQUENCY_MAX) Hertz = DSBFREQUENCY_MAX;
  DSCheck(FBuffer->SetFrequency(uint32_t(Hertz)));
}

void TXAudioFile::InputEnded() { FEndSegment = FNextSegment; }

void TXAudioFile::InputFailed(TInputFailure Why) {
  if (Why != TInputFailure::NoFrame) FPlayer.ReportSoundFile(FFileName);
  InputEnded();
}

void TXAudioFile::FailInput(TInputFailure Why) {
  CloseStream();
  ResetDecoder();
  InputFailed(Why);
}

bool TXAudioFile::DecodeFrame(int &Reads) {
  for (;;) {
    unsigned char *Audio = nullptr;
    size_t Bytes = 0;
    off_t FrameNumber = 0;
    const int Result = mpg123_decode_frame(FDecoder.get(), &FrameNumber, &Audio, &Bytes);
    if (Result == MPG123_OK) {
      if (Audio == nullptr || Bytes == 0) {
        // A frame without output: counted like a read, so that no stream holds the segment.
        if (Reads >= ReadsPerSegment) return false;
        ++Reads;
        continue;
      }
      FDecodedData = Audio;
      FDecodedBytes = Bytes;
      FFrameFound = true;
      return true;
    }
    if (Result == MPG123_NEW_FORMAT) {
      long Rate = 0;
      int Channels = 0, Encoding = 0;
      XACheck(mpg123_getformat(FDecoder.get(), &Rate, &Channels, &Encoding));
      // Only a decoder built without resampling could announce another format.
      if (Rate != long(AUDIO_OUTPUT_RATE) || Channels != 2 || Encoding != MPG123_ENC_SIGNED_16)
        FailInput(TInputFailure::Error);
    } else if (Result == MPG123_NEED_MORE) {
      if (FStream && !FFrameFound && FStreamBytes >= FFrameSearchEnd) {
        FailInput(TInputFailure::NoFrame);
      } else {
        if (Reads >= ReadsPerSegment) return false;
        ++Reads;
        const size_t Read = FStream ? std::fread(FInputBuffer.get(), 1, InputBlockSize, FStream.get()) : 0;
        if (Read > 0) {
          if (FStreamBytes == 0) FFrameSearchEnd = Id3v2TagBytes(FInputBuffer.get(), Read) + FrameSearchBytes;
          FStreamBytes += long(Read);
          XACheck(mpg123_feed(FDecoder.get(), FInputBuffer.get(), Read));
        } else if (FStream && std::ferror(FStream.get())) {
          FailInput(TInputFailure::Error);
        } else {
          InputEnded();
        }
      }
    } else {
      FailInput(TInputFailure::Error);
    }
    if (FEndSegment != -1) return true;
  }
}

bool TXAudioFile::FillNextSegment() {
  const int Segment = FNextSegment;
  if (Segment == FEndSegment) return false;

  void *Region = nullptr, *Region2 = nullptr;
  uint32_t Length = 0, Length2 = 0;
  DSCheck(FBuffer->Lock(uint32_t(Segment * SegmentSize), SegmentSize, &Region, &Length, &Region2, &Length2));
  struct TUnlock {
    TXAudioFile &File;
    void *R1, *R2;
    uint32_t L1, L2;
    bool Done = false;
    ~TUnlock() {
      if (!Done) File.FBuffer->Unlock(R1, L1, R2, L2);  // on the way out of an error
    }
  } Unlock{*this, Region, Region2, Length, Length2};

  uint8_t *Out = static_cast<uint8_t *>(Region);
  uint32_t Filled = 0;
  int Reads = 0;
  while (Filled < Length) {
    if (FEndSegment == -1 && FDecodedBytes == 0 && !DecodeFrame(Reads)) {
      // This segment's reads are spent on bytes without sound (a large tag, junk): the rest
      // of it is silence, and the next segment reads on.
      std::memset(Out + Filled, 0, Length - Filled);
      break;
    }
    if (FEndSegment == -1) {
      const size_t Copy = std::min<size_t>(Length - Filled, FDecodedBytes);
      std::memcpy(Out + Filled, FDecodedData, Copy);
      FDecodedData += Copy;
      FDecodedBytes -= Copy;
      Filled += uint32_t(Copy);
    } else {
      std::memset(Out + Filled, 0, Length - Filled);
      Filled = Length;
    }
  }
  Unlock.Done = true;
  DSCheck(FBuffer->Unlock(Region, Length, Region2, Length2));
  FNextSegment = (Segment + 1) % SegmentCount;
  return true;
}

// ---------------------------------------------------------------------------------------------

TXAudioFileList::TXAudioFileList(TXAudioPlayer &Player) : TXAudioFile(Player, std::string()) {
  CreateBuffer();
  if (!Player.FMusicFiles.empty()) Play();
}

TXAudioFileList::~TXAudioFileList() {
  FBuffer.reset();
  FDecoder.reset();
  if (FPlayer.FBackgroundMusic == this) FPlayer.FBackgroundMusic = nullptr;
}

void TXAudioFileList::InputEnded() {
  if (FStream && !FFrameFound) FPlayer.DropMusicFile(FFileName);
  CloseStream();
  OpenNextFile();
}

void TXAudioFileList::InputFailed(TInputFailure) {
  FPlayer.DropMusicFile(FFileName);
  OpenNextFile();
}

namespace {

// The music order's generator, from 0 at start and never seeded: stepped as TRandom is, one
// atomic update a draw. Only the audio thread draws, and nothing else steps it, so the order
// the pieces play in never touches the world's draws.
std::atomic<uint32_t> MusicSeed{0};

int MusicRandomInt(int N) {
  uint32_t Seed = MusicSeed.load(std::memory_order_relaxed);
  TRandom Next;
  do Next.Seed = Seed;
  while (!MusicSeed.compare_exchange_weak(Seed, Seed * 134775813u + 1u, std::memory_order_relaxed));
  return Next.Int(N);
}

}  // namespace

void TXAudioFileList::OpenNextFile() {
  auto &Files = FPlayer.FMusicFiles;
  while (!Files.empty()) {
    const std::string Name = Files[size_t(MusicRandomInt(int(Files.size())))];
    if (OpenStream(Name)) return;
    FPlayer.DropMusicFile(Name);
  }
  TXAudioFile::InputEnded();
}

bool TXAudioFileList::FillNextSegment() {
  if (!TXAudioFile::FillNextSegment()) Stop();
  return true;
}

TAudioBufferDesc TXAudioFileList::GetBufferDesc() const {
  TAudioBufferDesc Desc = TXAudioFile::GetBufferDesc();
  Desc.Flags |= DSBCAPS_CTRLFREQUENCY;
  return Desc;
}
