// Audio output: sound buffers mixed into one SDL output device.
//
// The output runs at 44100 Hz, signed 16-bit, stereo. A sound buffer is a ring of stereo
// 16-bit frames with its own play cursor and playback frequency (resampled by linear
// interpolation when it differs from 44100 Hz). Playing buffers loop over their ring; the
// owner refills the part the cursor has left, told by notification events that are signalled
// each time the cursor reaches their offset. The audio callback sums every playing buffer
// and clips the sum to 16 bits.
//
// Results are numbered like DirectSound's (0 = success), so the sound code reports every
// failure with one table of texts.
//
// Threads: a device, its buffers and every call below belong to one owning thread (the
// audio player thread), except Mix, which the output's callback runs. The callback shares
// one short lock with the owner (playing state, cursor, frequency, notifications) and
// reads ring bytes without a lock: the owner writes only parts the cursor has left. Mix
// never allocates and never waits for the owner beyond that lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TEvent;

using TAudioResult = int32_t;

constexpr TAudioResult DS_OK = 0;
constexpr TAudioResult DSERR_OUTOFMEMORY = static_cast<TAudioResult>(0x8007000E);
constexpr TAudioResult DSERR_INVALIDPARAM = static_cast<TAudioResult>(0x80070057);
constexpr TAudioResult DSERR_CONTROLUNAVAIL = static_cast<TAudioResult>(0x8878001E);
constexpr TAudioResult DSERR_INVALIDCALL = static_cast<TAudioResult>(0x88780032);
constexpr TAudioResult DSERR_BADFORMAT = static_cast<TAudioResult>(0x88780064);
constexpr TAudioResult DSERR_NODRIVER = static_cast<TAudioResult>(0x88780078);

// Buffer capabilities.
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x00000020;       // SetFrequency allowed
constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;  // SetNotificationPositions allowed
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000; // accepted; cursors are always exact
constexpr uint32_t DSBPLAY_LOOPING = 0x00000001;

constexpr uint32_t AUDIO_OUTPUT_RATE = 44100;   // Hz
constexpr uint32_t DSBFREQUENCY_MIN = 100;      // Hz
constexpr uint32_t DSBFREQUENCY_MAX = 100000;   // Hz

// PCM format of a buffer. Only 2 channels of 16 bits (block alignment 4) are supported;
// SamplesPerSec is the buffer's initial frequency.
struct TWaveFormat {
  uint16_t FormatTag = 1;  // PCM
  uint16_t Channels = 2;
  uint32_t SamplesPerSec = AUDIO_OUTPUT_RATE;
  uint32_t AvgBytesPerSec = AUDIO_OUTPUT_RATE * 4;
  uint16_t BlockAlign = 4;
  uint16_t BitsPerSample = 16;
};

struct TAudioBufferDesc {
  uint32_t Flags = 0;        // DSBCAPS_*
  uint32_t BufferBytes = 0;  // ring size in bytes, a positive multiple of 4
  TWaveFormat Format;
};

// A notification: Event is signalled whenever the play cursor reaches Offset (bytes).
struct TAudioNotify {
  uint32_t Offset = 0;
  TEvent *Event = nullptr;
};

class TAudioDevice;

class TAudioBuffer {
 public:
  TAudioBuffer(const TAudioBuffer &) = delete;
  TAudioBuffer &operator=(const TAudioBuffer &) = delete;
  // Leaves the mix at once: the buffer is silent when the destructor returns.
  ~TAudioBuffer();

  // Only while stopped, and only with DSBCAPS_CTRLPOSITIONNOTIFY. Offsets below the size.
  TAudioResult SetNotificationPositions(const TAudioNotify *Positions, int Count);
  // Gives the bytes Offset .. Offset + Bytes - 1 of the ring for writing: the first region up
  // to the end of the ring, the second (null, 0 when not needed) from its start.
  TAudioResult Lock(uint32_t Offset, uint32_t Bytes, void **Ptr1, uint32_t *Len1, void **Ptr2,
                    uint32_t *Len2);
  TAudioResult Unlock(void *Ptr1, uint32_t Len1, void *Ptr2, uint32_t Len2);
  // Starts playing from the current cursor (Flags: DSBPLAY_LOOPING, or 0 to stop at the end
  // of the ring). Starting a stopped buffer signals every notification at the cursor, so a
  // buffer started at 0 signals its offset-0 notification at once. Playing again only
  // changes the looping flag.
  TAudioResult Play(uint32_t Flags);
  // Stops; the cursor stays where it is.
  TAudioResult Stop();
  // Hz, DSBFREQUENCY_MIN .. DSBFREQUENCY_MAX; only with DSBCAPS_CTRLFREQUENCY.
  TAudioResult SetFrequency(uint32_t Hz);
  uint32_t Frequency() const;
  TAudioResult SetCurrentPosition(uint32_t Offset);  // bytes; rounded down to a whole frame
  uint32_t CurrentPosition() const;                  // bytes
  bool Playing() const;
  uint32_t Size() const { return FBytes; }
  uint32_t Flags() const { return FFlags; }

 private:
  friend class TAudioDevice;
  TAudioBuffer(TAudioDevice &Device, const TAudioBufferDesc &Desc);
  // Adds Frames output frames of this buffer to Acc (interleaved stereo); device lock held.
  void MixInto(int32_t *Acc, int Frames);
  void NotifyCrossed(uint64_t FromFrame, uint64_t ToFrame);

  TAudioDevice &FDevice;
  const uint32_t FFlags;
  const uint32_t FBytes;
  const uint32_t FFrames;
  std::vector<int16_t> FRing;  // interleaved left, right
  // Guarded by the device lock:
  std::vector<TAudioNotify> FNotify;
  bool FPlaying = false;
  bool FLooping = false;
  uint32_t FFrequency;
  uint64_t FCursor = 0;  // frames, 32.32 fixed point
};

class TAudioDevice {
 public:
  // A mixer without output: nothing is heard until OpenOutput; Mix may be called directly.
  TAudioDevice();
  TAudioDevice(const TAudioDevice &) = delete;
  TAudioDevice &operator=(const TAudioDevice &) = delete;
  // Closes the output. Every buffer must have been freed before.
  ~TAudioDevice();

  // Opens the system's audio output (SDL's driver choice, SDL_AUDIODRIVER respected) and
  // starts the callback. DSERR_NODRIVER when no device can be opened; OutputError() then
  // holds SDL's text.
  TAudioResult OpenOutput();
  void CloseOutput();
  bool OutputOpen() const { return FOutput != 0; }
  const std::string &OutputError() const { return FOutputError; }

  TAudioResult CreateSoundBuffer(const TAudioBufferDesc &Desc, std::unique_ptr<TAudioBuffer> &Buffer);

  // Writes Frames frames of the mixed output (interleaved stereo) to Out and moves every
  // playing buffer on. Output callback; any single thread when no output is open.
  void Mix(int16_t *Out, int Frames);

 private:
  friend class TAudioBuffer;
  std::mutex FLock;
  std::vector<TAudioBuffer *> FBuffers;  // every live buffer; guarded by FLock
  uint32_t FOutput = 0;                  // SDL device id, 0 when closed
  bool FSubsystemStarted = false;
  std::string FOutputError;
};
