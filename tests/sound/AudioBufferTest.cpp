/*
 * Tests the buffers and mixer of the audio layer through their public calls. A device creates
 * buffers from a description. Each buffer is filled through Lock and Unlock and started with Play.
 * The device's Mix then sums interleaved 16-bit stereo frames from every playing buffer, advances
 * each buffer's cursor and signals the notification events whose offsets the cursor reaches. Each
 * test builds its own device, so no buffer or cursor carries over between tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Audio.h"
#include "platform/AudioEvents.h"

namespace {

// Only flags and size are set; the rest of the format keeps the description's defaults, which the
// first creation case shows are accepted.
TAudioBufferDesc Desc(uint32_t Flags, uint32_t Bytes) {
  TAudioBufferDesc D;
  D.Flags = Flags;
  D.BufferBytes = Bytes;
  return D;
}

// Writes Frames stereo frames through Lock: left = Value(i), right = -Value(i).
template <typename TValue>
void Fill(TAudioBuffer &Buffer, uint32_t Frames, TValue Value) {
  void *P1, *P2;
  uint32_t L1, L2;
  // Locks Frames * 4 bytes from offset 0, one 4-byte frame per stereo pair, so Frames must not
  // exceed the buffer's frame count.
  ASSERT_EQ(Buffer.Lock(0, Frames * 4, &P1, &L1, &P2, &L2), DS_OK);
  // Writing through P1 alone holds because a lock starting at offset 0 never wraps; a whole-buffer
  // lock returns a null second region.
  int16_t *S = static_cast<int16_t *>(P1);
  for (uint32_t I = 0; I < Frames; ++I) {
    S[2 * I] = int16_t(Value(I));
    S[2 * I + 1] = int16_t(-Value(I));
  }
  ASSERT_EQ(Buffer.Unlock(P1, L1, P2, L2), DS_OK);
}

std::vector<int16_t> MixFrames(TAudioDevice &Device, int Frames) {
  // Left and right samples alternate, so Frames frames need twice as many int16_t values.
  std::vector<int16_t> Out(size_t(Frames) * 2);
  Device.Mix(Out.data(), Frames);
  return Out;
}

}  // namespace

TEST(AudioBuffer, CreationRefusesWhatTheMixerCannotPlay) {
  TAudioDevice Device;
  std::unique_ptr<TAudioBuffer> Buffer;
  // A 0-byte buffer and 4095 bytes (not a whole number of 4-byte frames) are invalid parameters.
  // Mono and a 50 Hz rate are refused as bad formats.
  TAudioBufferDesc Mono = Desc(0, 4096);
  Mono.Format.Channels = 1;
  Mono.Format.BlockAlign = 2;
  TAudioBufferDesc Slow = Desc(0, 4096);
  Slow.Format.SamplesPerSec = 50;
  struct TCase {
    TAudioBufferDesc D;
    TAudioResult Expected;
  } Cases[] = {{Desc(0, 4096), DS_OK},         {Desc(0, 0), DSERR_INVALIDPARAM},
               {Desc(0, 4095), DSERR_INVALIDPARAM}, {Mono, DSERR_BADFORMAT},
               {Slow, DSERR_BADFORMAT}};
  for (const TCase &Case : Cases) {
    EXPECT_EQ(Device.CreateSoundBuffer(Case.D, Buffer), Case.Expected);
    // The second case fails after the first succeeded, and it still expects a null pointer, so a
    // failed creation clears the out pointer.
    EXPECT_EQ(Buffer != nullptr, Case.Expected == DS_OK);
  }
}

TEST(AudioBuffer, ControlsNeedTheirCapabilityAndValidArguments) {
  TAudioDevice Device;
  std::unique_ptr<TAudioBuffer> Plain, Full;
  ASSERT_EQ(Device.CreateSoundBuffer(Desc(0, 4096), Plain), DS_OK);
  ASSERT_EQ(Device.CreateSoundBuffer(Desc(DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPOSITIONNOTIFY, 4096), Full), DS_OK);
  TEvent E;
  // Outside sits at 4096, one past the last byte of the 4096-byte buffer.
  TAudioNotify Good{0, &E}, Outside{4096, &E}, NoEvent{0, nullptr};
  // The Got values are computed as the array is built. A braced list evaluates left to right, so
  // each call sees the effects of the ones above it; for example, "notify while playing" runs
  // after "play".
  struct TCase {
    const char *What;
    TAudioResult Got, Expected;
  } Cases[] = {
      {"frequency without control", Plain->SetFrequency(22050), DSERR_CONTROLUNAVAIL},
      {"notify without control", Plain->SetNotificationPositions(&Good, 1), DSERR_CONTROLUNAVAIL},
      {"frequency below range", Full->SetFrequency(99), DSERR_INVALIDPARAM},
      {"frequency above range", Full->SetFrequency(100001), DSERR_INVALIDPARAM},
      {"frequency at bottom", Full->SetFrequency(100), DS_OK},
      {"frequency at top", Full->SetFrequency(100000), DS_OK},
      {"notify outside", Full->SetNotificationPositions(&Outside, 1), DSERR_INVALIDPARAM},
      {"notify without event", Full->SetNotificationPositions(&NoEvent, 1), DSERR_INVALIDPARAM},
      {"notify", Full->SetNotificationPositions(&Good, 1), DS_OK},
      {"play", Full->Play(DSBPLAY_LOOPING), DS_OK},
      {"notify while playing", Full->SetNotificationPositions(&Good, 1), DSERR_INVALIDCALL},
      {"lock outside", Full->Lock(4096, 4, nullptr, nullptr, nullptr, nullptr), DSERR_INVALIDPARAM},
  };
  for (const TCase &Case : Cases) EXPECT_EQ(Case.Got, Case.Expected) << Case.What;
  // 100000 was the last frequency set successfully, which shows both ends of the 100 to 100000
  // range are inclusive.
  EXPECT_EQ(Full->Frequency(), 100000u);
}

TEST(AudioBuffer, LockAcrossTheEndGivesTwoRegions) {
  TAudioDevice Device;
  std::unique_ptr<TAudioBuffer> Buffer;
  ASSERT_EQ(Device.CreateSoundBuffer(Desc(0, 64), Buffer), DS_OK);
  void *P1, *P2;
  uint32_t L1, L2;
  // At 48 with 32 bytes, 16 bytes reach the end of the 64-byte buffer and 16 more wrap to its
  // start, so P2 is the start and lies 48 below P1.
  ASSERT_EQ(Buffer->Lock(48, 32, &P1, &L1, &P2, &L2), DS_OK);
  EXPECT_EQ(L1, 16u);
  EXPECT_EQ(L2, 16u);
  EXPECT_EQ(static_cast<uint8_t *>(P1) - static_cast<uint8_t *>(P2), 48);
  EXPECT_EQ(Buffer->Unlock(P1, L1, P2, L2), DS_OK);
  ASSERT_EQ(Buffer->Lock(0, 64, &P1, &L1, &P2, &L2), DS_OK);
  EXPECT_EQ(L1, 64u);
  EXPECT_EQ(P2, nullptr);
  EXPECT_EQ(L2, 0u);
  int Outside = 0;
  // A pointer not handed out by Lock is refused.
  EXPECT_EQ(Buffer->Unlock(&Outside, 4, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST(AudioBuffer, NotificationsFireWhenTheCursorReachesThemAndPlaySignalsItsStart) {
  TAudioDevice Device;
  std::unique_ptr<TAudioBuffer> Buffer;
  // 4 segments of 100 frames; notification i when the cursor leaves segment i.
  ASSERT_EQ(Device.CreateSoundBuffer(Desc(DSBCAPS_CTRLPOSITIONNOTIFY, 1600), Buffer), DS_OK);
  TEvent Left[4];
  TAudioNotify Notify[4];
  // I = 0, 1, 2, 3 give byte offsets 400, 800, 1200 and 0, which are frames 100, 200, 300 and 0.
  for (int I = 0; I < 4; ++I) Notify[I] = {uint32_t(((I + 1) % 4) * 400), &Left[I]};
  ASSERT_EQ(Buffer->SetNotificationPositions(Notify, 4), DS_OK);
  auto Fired = [&] {
    std::vector<int> F;
    for (int I = 0; I < 4; ++I)
      if (Left[I].WaitFor(0)) F.push_back(I);
    return F;
  };
  EXPECT_EQ(Fired(), std::vector<int>{});
  ASSERT_EQ(Buffer->Play(DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Fired(), std::vector<int>{3});  // offset 0 at the start
  ASSERT_EQ(Buffer->Play(DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Fired(), std::vector<int>{});  // already playing: nothing new
  struct TStep {
    int Frames;
    std::vector<int> Expected;
  } Steps[] = {{99, {}}, {1, {0}}, {150, {1}}, {149, {2}}, {1, {3}}, {100, {0}}, {400, {0, 1, 2, 3}}};
  for (const TStep &Step : Steps) {
    MixFrames(Device, Step.Frames);
    EXPECT_EQ(Fired(), Step.Expected) << "after " << Step.Frames;
  }
  // Stopping keeps the cursor; playing again there signals nothing that is not there.
  MixFrames(Device, 50);
  ASSERT_EQ(Buffer->Stop(), DS_OK);
  MixFrames(Device, 500);
  EXPECT_EQ(Fired(), std::vector<int>{});
  // Fifty more frames take the cursor from 100 to 150 frames, which is 600 bytes. The 500 frames
  // mixed while stopped did not move it.
  EXPECT_EQ(Buffer->CurrentPosition(), 600u);
  ASSERT_EQ(Buffer->Play(DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Fired(), std::vector<int>{});
  ASSERT_EQ(Buffer->Stop(), DS_OK);
  ASSERT_EQ(Buffer->SetCurrentPosition(400), DS_OK);
  ASSERT_EQ(Buffer->Play(DSBPLAY_LOOPING), DS_OK);
  // 400 bytes is the offset of notification 0, so Play signals it there, as it signalled 3 at
  // offset 0.
  EXPECT_EQ(Fired(), std::vector<int>{0});
}

TEST(AudioMixer, SumsPlayingBuffersAndClipsTo16Bits) {
  TAudioDevice Device;
  std::unique_ptr<TAudioBuffer> A, B, Stopped;
  // 16 frames of 4 bytes each.
  for (auto *Buffer : {&A, &B, &Stopped}) ASSERT_EQ(Device.CreateSoundBuffer(Desc(0, 16 * 4), *Buffer), DS_OK);
  const int16_t AValues[] = {0, 1000, 30000, -30000, 32767, -32768, 20000, -5};
  const int16_t BValues[] = {0, -300, 30000, -30000, 1, -1, -20000, 7};
  Fill(*A, 16, [&](uint32_t I) { return AValues[I % 8]; });
  Fill(*B, 16, [&](uint32_t I) { return BValues[I % 8]; });
  // Never played, so 12345 must not reach the mix.
  Fill(*Stopped, 16, [](uint32_t) { return 12345; });
  ASSERT_EQ(A->Play(DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(B->Play(DSBPLAY_LOOPING), DS_OK);
  std::vector<int16_t> Out = MixFrames(Device, 24);
  for (int I = 0; I < 24; ++I) {
    int Sum = AValues[I % 8] + BValues[I % 8];
    int Clipped = std::clamp(Sum, -32768, 32767);
    EXPECT_EQ(Out[2 * I], Clipped) << I;
    // This mirrors Fill's casts. For index 5, the left sum -32768 + -1 clips to -32768. On the
    // right, the negation of -32768 wraps back to -32768, which plus 1 gives -32767.
    int RightSum = int16_t(-AValues[I % 8]) + int16_t(-BValues[I % 8]);
    EXPECT_EQ(Out[2 * I + 1], std::clamp(RightSum, -32768, 32767)) << I;
  }
  // A freed buffer leaves the mix at once.
  A.reset();
  Out = MixFrames(Device, 8);
  // After 24 frames, B's cursor is at 24 mod 16 = 8, so output frame 1 is B's frame 9, which holds
  // BValues[1].
  EXPECT_EQ(Out[2 * 1], BValues[(24 + 1) % 8]);
}

TEST(AudioMixer, FrequencyResamplesByLinearInterpolation) {
  TAudioDevice Device;
  std::unique_ptr<TAudioBuffer> Buffer;
  ASSERT_EQ(Device.CreateSoundBuffer(Desc(DSBCAPS_CTRLFREQUENCY, 64 * 4), Buffer), DS_OK);
  // Left samples form a ramp 0, 100, ..., 6300, so interpolated values are easy to predict.
  Fill(*Buffer, 64, [](uint32_t I) { return int(I) * 100; });
  struct TCase {
    uint32_t Hz;
    std::vector<int> Expected;  // left channel of the first output frames
  } Cases[] = {
      {44100, {0, 100, 200, 300, 400}},
      {88200, {0, 200, 400, 600, 800}},
      {22050, {0, 50, 100, 150, 200}},
      {11025, {0, 25, 50, 75, 100}},
  };
  for (const TCase &Case : Cases) {
    ASSERT_EQ(Buffer->Stop(), DS_OK);
    ASSERT_EQ(Buffer->SetCurrentPosition(0), DS_OK);
    ASSERT_EQ(Buffer->SetFrequency(Case.Hz), DS_OK);
    ASSERT_EQ(Buffer->Play(DSBPLAY_LOOPING), DS_OK);
    std::vector<int16_t> Out = MixFrames(Device, int(Case.Expected.size()));
    for (size_t I = 0; I < Case.Expected.size(); ++I) {
      EXPECT_EQ(Out[2 * I], Case.Expected[I]) << Case.Hz << " Hz, frame " << I;
      EXPECT_EQ(Out[2 * I + 1], -Case.Expected[I]) << Case.Hz << " Hz, frame " << I;
    }
  }
  // Between the last frame and the first, a looping buffer interpolates towards the first.
  ASSERT_EQ(Buffer->Stop(), DS_OK);
  // 63 * 4 bytes is the last frame, value 6300. At 22050 Hz the next output lies halfway between
  // it and frame 0, giving 3150, and then frame 0 itself.
  ASSERT_EQ(Buffer->SetCurrentPosition(63 * 4), DS_OK);
  ASSERT_EQ(Buffer->SetFrequency(22050), DS_OK);
  ASSERT_EQ(Buffer->Play(DSBPLAY_LOOPING), DS_OK);
  std::vector<int16_t> Out = MixFrames(Device, 3);
  EXPECT_EQ(Out[0], 6300);
  EXPECT_EQ(Out[2], 3150);
  EXPECT_EQ(Out[4], 0);
}

TEST(AudioMixer, ANonLoopingBufferStopsAtItsEnd) {
  TAudioDevice Device;
  std::unique_ptr<TAudioBuffer> Buffer;
  ASSERT_EQ(Device.CreateSoundBuffer(Desc(0, 4 * 4), Buffer), DS_OK);
  Fill(*Buffer, 4, [](uint32_t I) { return 1000 + int(I); });
  ASSERT_EQ(Buffer->Play(0), DS_OK);
  // The 4 frames play once, then the remaining 2 output frames are silent.
  std::vector<int16_t> Out = MixFrames(Device, 6);
  EXPECT_EQ((std::vector<int16_t>{Out[0], Out[2], Out[4], Out[6], Out[8], Out[10]}),
            (std::vector<int16_t>{1000, 1001, 1002, 1003, 0, 0}));
  EXPECT_FALSE(Buffer->Playing());
}
