// Sound building blocks for the data generator: stereo buffers, oscillators, filters,
// envelopes, echo, reverb and the master limiter, plus the three sound effects.
// Everything is plain float arithmetic on 44.1 kHz buffers, deterministic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace datagen {

constexpr int SampleRate = 44100;

struct TStereo {
  std::vector<float> L, R;

  explicit TStereo(size_t Frames = 0) : L(Frames, 0.0f), R(Frames, 0.0f) {}
  size_t Frames() const { return L.size(); }
  void Resize(size_t Frames) {
    L.resize(Frames, 0.0f);
    R.resize(Frames, 0.0f);
  }
  // Adds Source scaled by Gain, starting at frame Offset; grows to fit.
  void Mix(const TStereo &Source, size_t Offset, float Gain);
};

float MidiToHz(float Note);

// Fast white noise in -1..1 (xorshift32); a given seed always gives the same sound.
class TNoise {
public:
  explicit TNoise(uint32_t Seed) : FState(Seed ? Seed : 0x1234567u) {}
  float Next() {
    FState ^= FState << 13;
    FState ^= FState >> 17;
    FState ^= FState << 5;
    return float(int32_t(FState)) * (1.0f / 2147483648.0f);
  }

private:
  uint32_t FState;
};

// Band-limited sawtooth and pulse (polyBLEP); Phase in cycles 0..1.
class TOscillator {
public:
  explicit TOscillator(float Phase = 0) : FPhase(Phase) {}
  float Saw(float Hz);
  float Pulse(float Hz, float Width);
  float Sine(float Hz);
  float Phase() const { return FPhase; }

private:
  float Advance(float Hz); // returns the phase increment
  float FPhase;
};

// State-variable filter (topology-preserving transform): stable for any cutoff below
// Nyquist. Set the cutoff before processing; changing it often costs a tan() each time.
class TFilter {
public:
  void Set(float CutoffHz, float Q);
  void Process(float In);
  float Low() const { return FLow; }
  float Band() const { return FBand; }
  float High() const { return FHigh; }

private:
  float FA1 = 0, FA2 = 0, FA3 = 0, FK = 1;
  float FIc1 = 0, FIc2 = 0;
  float FLow = 0, FBand = 0, FHigh = 0;
};

// Attack (linear), decay (exponential toward sustain), release (exponential) envelope for
// a note held HoldSeconds; times in seconds.
struct TEnvelope {
  float Attack = 0.005f, Decay = 0.1f, Sustain = 1.0f, Release = 0.1f;
  float At(float T, float HoldSeconds) const;
  // Seconds after the note's end until the envelope is inaudible.
  float Tail() const { return Release * 5; }
};

// Ping-pong echo with a darkened feedback path; processes Buffer in place (adds the wet part).
void AddEcho(TStereo &Buffer, float DelaySeconds, float Feedback, float Wet);

// Small Schroeder reverb (four combs, two all-passes a side); returns the wet signal only.
TStereo Reverb(const TStereo &Send, float RoomFeedback, float Damping);

// Look-ahead peak limiter: no frame exceeds Ceiling afterwards; gain recovers over
// ReleaseSeconds. Gain changes are smoothed over the look-ahead, so nothing clicks.
void Limit(TStereo &Buffer, float Ceiling, float ReleaseSeconds);

float Peak(const TStereo &Buffer);
void Normalize(TStereo &Buffer, float TargetPeak);
// Linear fade of the first and last Seconds (to and from silence).
void FadeEdges(TStereo &Buffer, float InSeconds, float OutSeconds);

TStereo MakePaddleHit();
TStereo MakeWallHit();
TStereo MakeMenuBlip();

} // namespace datagen
