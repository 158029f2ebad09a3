/*
 * Mixes stereo 16-bit ring buffers, each with a 32.32 fixed-point play cursor, into one SDL
 * output. The owner creates buffers through CreateSoundBuffer, which lists them in the device,
 * fills rings through Lock, and starts them with Play. OutputCallback runs Mix, which holds the
 * device lock while each playing buffer's MixInto adds a chunk to a 32-bit accumulator, moves its
 * cursor and signals notifications through NotifyCrossed. Cursor, playing and looping flags,
 * frequency and notification list change only under that lock.
 */
#include "platform/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/AudioEvents.h"

namespace {

// Sizes the stack accumulator in Mix; a longer request is mixed in several passes.
constexpr int MIX_CHUNK = 256;                     // frames summed per pass over the buffers

// Source frames per output frame in 32.32 fixed point: 44100 Hz gives 1 << 32 (one frame), 22050
// Hz gives 0x80000000 (half a frame).
uint64_t CursorStep(uint32_t Frequency) {
  return (uint64_t(Frequency) << 32) / AUDIO_OUTPUT_RATE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TAudioBuffer

TAudioBuffer::TAudioBuffer(TAudioDevice &Device, const TAudioBufferDesc &Desc)
    : FDevice(Device),
      FFlags(Desc.Flags),
      FBytes(Desc.BufferBytes),
      FFrames(Desc.BufferBytes / 4),
      FRing(Desc.BufferBytes / 2, 0),
      FFrequency(Desc.Format.SamplesPerSec) {}

// Removed under the device lock, so a running Mix either finishes with this buffer first or never
// sees it.
TAudioBuffer::~TAudioBuffer() {
  std::lock_guard<std::mutex> Guard(FDevice.FLock);
  auto &Buffers = FDevice.FBuffers;
  Buffers.erase(std::remove(Buffers.begin(), Buffers.end(), this), Buffers.end());
}

TAudioResult TAudioBuffer::SetNotificationPositions(const TAudioNotify *Positions, int Count) {
  if (!(FFlags & DSBCAPS_CTRLPOSITIONNOTIFY)) return DSERR_CONTROLUNAVAIL;
  if (Count < 0 || (Count > 0 && !Positions)) return DSERR_INVALIDPARAM;
  for (int I = 0; I < Count; ++I)
    if (Positions[I].Offset >= FBytes || !Positions[I].Event) return DSERR_INVALIDPARAM;
  // Copied before locking, so the callback never waits on the allocation. After the swap, the old
  // list sits in Copy, which is destroyed after Guard and so outside the lock.
  std::vector<TAudioNotify> Copy(Positions, Positions + Count);
  std::lock_guard<std::mutex> Guard(FDevice.FLock);
  if (FPlaying) return DSERR_INVALIDCALL;
  FNotify.swap(Copy);
  return DS_OK;
}

TAudioResult TAudioBuffer::Lock(uint32_t Offset, uint32_t Bytes, void **Ptr1, uint32_t *Len1, void **Ptr2,
                                uint32_t *Len2) {
  // With FBytes 4000, Offset 3000 and Bytes 2000, the first region is 1000 bytes at 3000 and the
  // second is 1000 bytes at the ring start. No lock is taken; the regions point straight into the
  // ring the callback reads.
  if (!Ptr1 || !Len1 || Offset >= FBytes || Bytes == 0 || Bytes > FBytes) return DSERR_INVALIDPARAM;
  uint8_t *Base = reinterpret_cast<uint8_t *>(FRing.data());
  uint32_t First = std::min(Bytes, FBytes - Offset);
  *Ptr1 = Base + Offset;
  *Len1 = First;
  if (Bytes > First && (!Ptr2 || !Len2)) return DSERR_INVALIDPARAM;
  if (Ptr2) *Ptr2 = Bytes > First ? Base : nullptr;
  if (Len2) *Len2 = Bytes - First;
  return DS_OK;
}

TAudioResult TAudioBuffer::Unlock(void *Ptr1, uint32_t Len1, void *Ptr2, uint32_t Len2) {
  const uint8_t *Base = reinterpret_cast<const uint8_t *>(FRing.data());
  // Only checks that each region lies inside the ring, with a null pointer allowed only for length
  // 0; nothing is copied, since Lock handed out the ring itself.
  auto Inside = [&](const void *Ptr, uint32_t Len) {
    if (!Ptr) return Len == 0;
    const uint8_t *P = static_cast<const uint8_t *>(Ptr);
    return P >= Base && P <= Base + FBytes && Len <= uint32_t(Base + FBytes - P);
  };
  return Inside(Ptr1, Len1) && Inside(Ptr2, Len2) ? DS_OK : DSERR_INVALIDPARAM;
}

TAudioResult TAudioBuffer::Play(uint32_t Flags) {
  std::vector<TEvent *> Reached;
  {
    std::lock_guard<std::mutex> Guard(FDevice.FLock);
    FLooping = (Flags & DSBPLAY_LOOPING) != 0;
    if (FPlaying) return DS_OK;
    FPlaying = true;
    // The cursor's whole frame in bytes; notification offsets are rounded down to a frame for the
    // compare, so one at byte 6 fires at cursor byte 4.
    const uint64_t Byte = (FCursor >> 32) * 4;
    for (const TAudioNotify &N : FNotify)
      if (N.Offset / 4 * 4 == Byte) Reached.push_back(N.Event);
  }
  for (TEvent *Event : Reached) Event->SetEvent();
  return DS_OK;
}

TAudioResult TAudioBuffer::Stop() {
  std::lock_guard<std::mutex> Guard(FDevice.FLock);
  FPlaying = false;
  return DS_OK;
}

TAudioResult TAudioBuffer::SetFrequency(uint32_t Hz) {
  if (!(FFlags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  if (Hz < DSBFREQUENCY_MIN || Hz > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> Guard(FDevice.FLock);
  FFrequency = Hz;
  return DS_OK;
}

uint32_t TAudioBuffer::Frequency() const {
  std::lock_guard<std::mutex> Guard(FDevice.FLock);
  return FFrequency;
}

TAudioResult TAudioBuffer::SetCurrentPosition(uint32_t Offset) {
  if (Offset >= FBytes) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> Guard(FDevice.FLock);
  // Drops the fraction and the byte remainder: Offset 10 gives frame 2, read back as byte 8.
  FCursor = uint64_t(Offset / 4) << 32;
  return DS_OK;
}

uint32_t TAudioBuffer::CurrentPosition() const {
  std::lock_guard<std::mutex> Guard(FDevice.FLock);
  return uint32_t(FCursor >> 32) * 4;
}

bool TAudioBuffer::Playing() const {
  std::lock_guard<std::mutex> Guard(FDevice.FLock);
  return FPlaying;
}

// Signals the notifications whose frame lies in (FromFrame, ToFrame], frames counted
// without wrapping from the start of the current lap (offset 0 is reached at FFrames).
void TAudioBuffer::NotifyCrossed(uint64_t FromFrame, uint64_t ToFrame) {
  for (const TAudioNotify &N : FNotify) {
    uint64_t At = N.Offset / 4;
    // Offset 0 counts as the end of a lap, so it fires when the cursor wraps. With FFrames 1000, a
    // step from 999 to 1000 fires it. For offset 12 (frame 3) and a step from 999 to 1004, At 3 is
    // not past 999, so the loop tries 1003 and fires once.
    if (At == 0) At = FFrames;
    for (; At <= ToFrame; At += FFrames)
      if (At > FromFrame) {
        N.Event->SetEvent();
        break;
      }
  }
}

void TAudioBuffer::MixInto(int32_t *Acc, int Frames) {
  const uint64_t Step = CursorStep(FFrequency);
  const int16_t *Ring = FRing.data();
  const uint64_t RingEnd = uint64_t(FFrames) << 32;
  for (int F = 0; F < Frames; ++F) {
    const uint32_t Index = uint32_t(FCursor >> 32);
    const uint32_t Fraction = uint32_t(FCursor);
    int32_t Left = Ring[2 * Index], Right = Ring[2 * Index + 1];
    if (Fraction != 0) {
      // The frame after the last one is the first again for a looping buffer, silence else.
      uint32_t Next = Index + 1;
      int32_t NextLeft = 0, NextRight = 0;
      if (Next < FFrames) {
        NextLeft = Ring[2 * Next];
        NextRight = Ring[2 * Next + 1];
      } else if (FLooping) {
        NextLeft = Ring[0];
        NextRight = Ring[1];
      }
      // Fraction is the distance toward the next frame in units of 1/2^32: Left 100, NextLeft 200
      // and Fraction 0x40000000 give 125.
      Left += int32_t((int64_t(NextLeft - Left) * Fraction) >> 32);
      Right += int32_t((int64_t(NextRight - Right) * Fraction) >> 32);
    }
    Acc[2 * F] += Left;
    Acc[2 * F + 1] += Right;

    const uint64_t Next = FCursor + Step;
    // Checked on the unwrapped Next, so ToFrame can reach FFrames or beyond and an offset-0
    // notification is seen at the wrap.
    if ((Next >> 32) != Index) NotifyCrossed(Index, Next >> 32);
    if (Next < RingEnd) {
      FCursor = Next;
    } else if (FLooping) {
      FCursor = Next % RingEnd;
    } else {
      // A non-looping buffer stops at the end with its cursor back at 0 and adds nothing to the
      // rest of the chunk.
      FCursor = 0;
      FPlaying = false;
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TAudioDevice

TAudioDevice::TAudioDevice() = default;

TAudioDevice::~TAudioDevice() { CloseOutput(); }

namespace {

void SDLCALL OutputCallback(void *UserData, Uint8 *Stream, int Length) {
  // Length is in bytes; each stereo 16-bit frame takes 4.
  static_cast<TAudioDevice *>(UserData)->Mix(reinterpret_cast<int16_t *>(Stream), Length / 4);
}

}  // namespace

TAudioResult TAudioDevice::OpenOutput() {
  if (FOutput) return DS_OK;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    FOutputError = SDL_GetError();
    return DSERR_NODRIVER;
  }
  FSubsystemStarted = true;
  SDL_AudioSpec Want{}, Have{};
  Want.freq = AUDIO_OUTPUT_RATE;
  Want.format = AUDIO_S16SYS;
  Want.channels = 2;
  Want.samples = 1024;
  Want.callback = OutputCallback;
  Want.userdata = this;
  // No changes allowed: SDL converts to whatever the hardware takes.
  SDL_AudioDeviceID Id = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
  if (Id == 0) {
    FOutputError = SDL_GetError();
    // Stops the subsystem started above, so a failed open leaves nothing running.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    FSubsystemStarted = false;
    return DSERR_NODRIVER;
  }
  FOutput = Id;
  SDL_PauseAudioDevice(Id, 0);
  return DS_OK;
}

void TAudioDevice::CloseOutput() {
  if (FOutput) {
    // Returns after the callback has finished for good.
    SDL_CloseAudioDevice(FOutput);
    FOutput = 0;
  }
  if (FSubsystemStarted) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    FSubsystemStarted = false;
  }
}

TAudioResult TAudioDevice::CreateSoundBuffer(const TAudioBufferDesc &Desc, std::unique_ptr<TAudioBuffer> &Buffer) {
  // Cleared first, so every failure returns with Buffer empty.
  Buffer.reset();
  const TWaveFormat &F = Desc.Format;
  if (F.FormatTag != 1 || F.Channels != 2 || F.BitsPerSample != 16 || F.BlockAlign != 4 ||
      F.SamplesPerSec < DSBFREQUENCY_MIN || F.SamplesPerSec > DSBFREQUENCY_MAX)
    return DSERR_BADFORMAT;
  // At least one whole frame and whole frames only; the cap of 1 << 28 bytes bounds the ring.
  if (Desc.BufferBytes < 4 || Desc.BufferBytes % 4 != 0 || Desc.BufferBytes > (1u << 28)) return DSERR_INVALIDPARAM;
  std::unique_ptr<TAudioBuffer> Created(new TAudioBuffer(*this, Desc));
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FBuffers.push_back(Created.get());
  }
  Buffer = std::move(Created);
  return DS_OK;
}

void TAudioDevice::Mix(int16_t *Out, int Frames) {
  int32_t Acc[2 * MIX_CHUNK];
  // Held for the whole request, so the owner's calls on any buffer wait until this callback
  // finishes.
  std::lock_guard<std::mutex> Guard(FLock);
  while (Frames > 0) {
    const int Chunk = std::min(Frames, MIX_CHUNK);
    std::memset(Acc, 0, sizeof(int32_t) * 2 * Chunk);
    for (TAudioBuffer *Buffer : FBuffers)
      if (Buffer->FPlaying) Buffer->MixInto(Acc, Chunk);
    // Sums beyond 16 bits are clipped rather than wrapped: 30000 + 10000 comes out as 32767.
    for (int I = 0; I < 2 * Chunk; ++I) Out[I] = int16_t(std::clamp(Acc[I], -32768, 32767));
    Out += 2 * Chunk;
    Frames -= Chunk;
  }
}
