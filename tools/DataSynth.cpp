/*
 * Implements the sound building blocks declared in DataSynth.h and renders three sound effects
 * from them. Oscillators, filters and the noise source keep their own state and advance by one
 * sample per call, so each voice needs its own instance, called once per frame in order. Each
 * effect generator fills a buffer sample by sample, fades its tail where needed and normalizes it
 * to a fixed peak. AddEcho, Limit, Normalize and FadeEdges change a buffer in place, while Reverb
 * returns only the wet signal, at the length of its input.
 */
#include "DataSynth.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace datagen {

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float Dt = 1.0f / float(SampleRate);

// Correction for a wrap in phase T, where DT is the phase step per sample; it is nonzero only
// within one step of the wrap. For example, T = 0 gives -1 and T = DT gives 0.
float PolyBlep(float T, float DT) {
  if (T < DT) {
    T /= DT;
    return T + T - T * T - 1;
  }
  if (T > 1 - DT) {
    T = (T - 1) / DT;
    return T * T + T + T + 1;
  }
  return 0;
}

// Rounds to the nearest frame and turns negative times into 0. For example, 0.002 s is 88.2 + 0.5,
// which gives 88 frames.
size_t Frames(float Seconds) { return size_t(std::max(0.0f, Seconds) * float(SampleRate) + 0.5f); }

} // namespace

// Frames() reads only L, so Source must keep L and R the same length. Frames past the old end are
// zero-filled before being added to.
void TStereo::Mix(const TStereo &Source, size_t Offset, float Gain) {
  if (Offset + Source.Frames() > Frames())
    Resize(Offset + Source.Frames());
  for (size_t I = 0; I < Source.Frames(); ++I) {
    L[Offset + I] += Gain * Source.L[I];
    R[Offset + I] += Gain * Source.R[I];
  }
}

// Note 69 is 440 Hz and each 12 notes double it, so note 57 gives 220 Hz.
float MidiToHz(float Note) { return 440.0f * std::pow(2.0f, (Note - 69.0f) / 12.0f); }

float TOscillator::Advance(float Hz) {
  // The step is capped at 0.49 cycles, about 21.6 kHz at 44.1 kHz, so the phase wraps at most once
  // per sample and stays in 0..1.
  float Inc = std::min(Hz * Dt, 0.49f);
  FPhase += Inc;
  if (FPhase >= 1)
    FPhase -= 1;
  return Inc;
}

float TOscillator::Saw(float Hz) {
  // Uses the same capped step as Advance, so the correction's width matches the real jump. The
  // value is taken before advancing, so the first sample uses the starting phase.
  float DT = std::min(Hz * Dt, 0.49f);
  float V = 2 * FPhase - 1 - PolyBlep(FPhase, DT);
  Advance(Hz);
  return V;
}

float TOscillator::Pulse(float Hz, float Width) {
  float DT = std::min(Hz * Dt, 0.49f);
  float V = FPhase < Width ? 1.0f : -1.0f;
  V += PolyBlep(FPhase, DT);
  // Moves the falling edge at Width onto the wrap point, so the same correction can be subtracted
  // there for the downward step.
  float Shifted = FPhase + 1 - Width;
  if (Shifted >= 1)
    Shifted -= 1;
  V -= PolyBlep(Shifted, DT);
  Advance(Hz);
  return V;
}

float TOscillator::Sine(float Hz) {
  float V = std::sin(2 * Pi * FPhase);
  Advance(Hz);
  return V;
}

void TFilter::Set(float CutoffHz, float Q) {
  // Clamping keeps tan() finite below Nyquist. The 0.05 floor on Q bounds the damping K = 1/Q at
  // 20.
  CutoffHz = std::clamp(CutoffHz, 10.0f, 0.45f * float(SampleRate));
  float G = std::tan(Pi * CutoffHz * Dt);
  FK = 1.0f / std::max(Q, 0.05f);
  FA1 = 1.0f / (1.0f + G * (G + FK));
  FA2 = G * FA1;
  FA3 = G * FA2;
}

void TFilter::Process(float In) {
  // One trapezoidal step of both integrators. Band, Low and High all come from this same step,
  // with High = In - K*Band - Low.
  float V3 = In - FIc2;
  float V1 = FA1 * FIc1 + FA2 * V3;
  float V2 = FIc2 + FA2 * FIc1 + FA3 * V3;
  FIc1 = 2 * V1 - FIc1;
  FIc2 = 2 * V2 - FIc2;
  FLow = V2;
  FBand = V1;
  FHigh = In - FK * V1 - V2;
}

float TEnvelope::At(float T, float HoldSeconds) const {
  auto Held = [this](float S) {
    if (S < Attack)
      return S / Attack;
    return Sustain + (1 - Sustain) * std::exp(-(S - Attack) / Decay);
  };
  if (T < 0)
    return 0;
  if (T < HoldSeconds)
    return Held(T);
  return Held(HoldSeconds) * std::exp(-(T - HoldSeconds) / Release);
}

void AddEcho(TStereo &Buffer, float DelaySeconds, float Feedback, float Wet) {
  const size_t D = std::max<size_t>(1, Frames(DelaySeconds));
  std::vector<float> LineL(D, 0.0f), LineR(D, 0.0f);
  float DampL = 0, DampR = 0;
  size_t Pos = 0;
  for (size_t I = 0; I < Buffer.Frames(); ++I) {
    // The mono sum enters only the left line, and each line is fed from the other side's damped
    // output, so repeats alternate left and right. Nothing is written past the buffer's end, so
    // later repeats are dropped.
    float OutL = LineL[Pos], OutR = LineR[Pos];
    DampL += 0.35f * (OutL - DampL);
    DampR += 0.35f * (OutR - DampR);
    float In = 0.5f * (Buffer.L[I] + Buffer.R[I]);
    LineL[Pos] = In + Feedback * DampR;
    LineR[Pos] = Feedback * DampL;
    Buffer.L[I] += Wet * OutL;
    Buffer.R[I] += Wet * OutR;
    if (++Pos == D)
      Pos = 0;
  }
}

TStereo Reverb(const TStereo &Send, float RoomFeedback, float Damping) {
  // Eight parallel damped combs feed two all-passes with gain 0.5. The right side's lines are 23
  // frames longer, which makes the two sides differ. The input is scaled by 0.015 before the
  // combs.
  static const size_t Combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const size_t Passes[2] = {556, 441};
  const size_t Spread = 23;
  TStereo Out(Send.Frames());
  for (int Side = 0; Side < 2; ++Side) {
    const std::vector<float> &In = Side == 0 ? Send.L : Send.R;
    std::vector<float> &Wet = Side == 0 ? Out.L : Out.R;
    const size_t Extra = Side == 0 ? 0 : Spread;
    for (size_t Length : Combs) {
      std::vector<float> Line(Length + Extra, 0.0f);
      float Store = 0;
      size_t Pos = 0;
      for (size_t I = 0; I < In.size(); ++I) {
        float Y = Line[Pos];
        Store = Y * (1 - Damping) + Store * Damping;
        Line[Pos] = In[I] * 0.015f + Store * RoomFeedback;
        Wet[I] += Y;
        if (++Pos == Line.size())
          Pos = 0;
      }
    }
    for (size_t Length : Passes) {
      std::vector<float> Line(Length + Extra, 0.0f);
      size_t Pos = 0;
      for (float &Sample : Wet) {
        float Buffered = Line[Pos];
        float Y = -Sample + Buffered;
        Line[Pos] = Sample + Buffered * 0.5f;
        Sample = Y;
        if (++Pos == Line.size())
          Pos = 0;
      }
    }
  }
  return Out;
}

void Limit(TStereo &Buffer, float Ceiling, float ReleaseSeconds) {
  const size_t N = Buffer.Frames();
  if (N == 0)
    return;
  const size_t W = Frames(0.002f); // look-ahead and smoothing, each side
  std::vector<float> Need(N);
  for (size_t I = 0; I < N; ++I) {
    float A = std::max(std::fabs(Buffer.L[I]), std::fabs(Buffer.R[I]));
    // The gain that brings this frame down to Ceiling. For example, a peak of 1.4 with a ceiling
    // of 0.7 needs 0.5.
    Need[I] = A > Ceiling ? Ceiling / A : 1.0f;
  }
  // Sliding minimum over [I - W, I + W] (monotonic queue of indices).
  std::vector<float> Low(N);
  std::deque<size_t> Queue;
  size_t Next = 0;
  for (size_t I = 0; I < N; ++I) {
    // Each index is pushed once and popped at most once, so the front is always the window's
    // minimum. The back index is at least I, so the front-popping loop never empties the queue.
    while (Next < N && Next <= I + W) {
      while (!Queue.empty() && Need[Queue.back()] >= Need[Next])
        Queue.pop_back();
      Queue.push_back(Next++);
    }
    while (Queue.front() + W < I)
      Queue.pop_front();
    Low[I] = Need[Queue.front()];
  }
  // Box average of the minimum over the same window: never above Need[I], and smooth.
  std::vector<double> Prefix(N + 1, 0.0);
  for (size_t I = 0; I < N; ++I)
    Prefix[I + 1] = Prefix[I] + double(Low[I]);
  // The fraction of the remaining gap to 1 recovered per sample. For example, 0.1 s gives about
  // 1/4410.
  const float Recover = 1.0f - std::exp(-1.0f / (ReleaseSeconds * float(SampleRate)));
  float Gain = 1.0f;
  for (size_t I = 0; I < N; ++I) {
    size_t A = I >= W ? I - W : 0, B = std::min(N, I + W + 1);
    float Smooth = float((Prefix[B] - Prefix[A]) / double(B - A));
    // Gain drops at once to the smoothed minimum but rises only at the release rate.
    Gain = std::min(Smooth, Gain + (1.0f - Gain) * Recover);
    Gain = std::min(Gain, Need[I]); // exact guarantee where averaging rounds
    Buffer.L[I] *= Gain;
    Buffer.R[I] *= Gain;
  }
}

float Peak(const TStereo &Buffer) {
  float P = 0;
  for (size_t I = 0; I < Buffer.Frames(); ++I)
    P = std::max({P, std::fabs(Buffer.L[I]), std::fabs(Buffer.R[I])});
  return P;
}

void Normalize(TStereo &Buffer, float TargetPeak) {
  float P = Peak(Buffer);
  // A silent or empty buffer is left as it is.
  if (P <= 0)
    return;
  float G = TargetPeak / P;
  for (size_t I = 0; I < Buffer.Frames(); ++I) {
    Buffer.L[I] *= G;
    Buffer.R[I] *= G;
  }
}

void FadeEdges(TStereo &Buffer, float InSeconds, float OutSeconds) {
  const size_t N = Buffer.Frames();
  // Both ramps are clamped to the buffer, and they multiply where they overlap. The fade-out puts
  // gain 0 on the last frame.
  const size_t In = std::min(N, Frames(InSeconds)), Out = std::min(N, Frames(OutSeconds));
  for (size_t I = 0; I < In; ++I) {
    float G = float(I) / float(In);
    Buffer.L[I] *= G;
    Buffer.R[I] *= G;
  }
  for (size_t I = 0; I < Out; ++I) {
    float G = float(I) / float(Out);
    Buffer.L[N - 1 - I] *= G;
    Buffer.R[N - 1 - I] *= G;
  }
}

TStereo MakePaddleHit() {
  // A pitched thump that drops in pitch, a glassy inharmonic ring on top, and a short
  // filtered click for the contact.
  const float Length = 0.15f;
  TStereo Out(Frames(Length));
  TOscillator Thump, Thump2, Glass[3][2];
  const float GlassHz[3] = {1318.0f, 3560.0f, 6290.0f};
  const float GlassAmp[3] = {0.26f, 0.10f, 0.04f};
  const float GlassTau[3] = {0.060f, 0.035f, 0.018f};
  TNoise Noise(9001);
  TFilter Click;
  Click.Set(2600, 1.2f);
  for (size_t I = 0; I < Out.Frames(); ++I) {
    float T = float(I) * Dt;
    // Pitch glides from 212 Hz at contact down toward 92 Hz, with a 16 ms time constant.
    float Hz = 92 + 120 * std::exp(-T / 0.016f);
    float Attack = std::min(1.0f, T / 0.0015f);
    float Body = (Thump.Sine(Hz) + 0.25f * Thump2.Sine(2 * Hz)) * std::exp(-T / 0.045f) * Attack;
    float L = 0.9f * Body, R = 0.9f * Body;
    for (int P = 0; P < 3; ++P) {
      float Env = GlassAmp[P] * std::exp(-T / GlassTau[P]) * std::min(1.0f, T / 0.001f);
      L += Env * Glass[P][0].Sine(GlassHz[P]);
      // The right channel is detuned by 0.4 %, which gives the ring some width.
      R += Env * Glass[P][1].Sine(GlassHz[P] * 1.004f);
    }
    Click.Process(Noise.Next());
    float C = 0.5f * Click.Band() * std::exp(-T / 0.003f);
    Out.L[I] = L + C;
    Out.R[I] = R + C;
  }
  FadeEdges(Out, 0.0f, 0.02f);
  Normalize(Out, 0.60f);
  return Out;
}

TStereo MakeWallHit() {
  // Lighter and higher than the paddle: a short knock with a ceramic ring.
  const float Length = 0.10f;
  TStereo Out(Frames(Length));
  TOscillator Knock, Ring1, Ring2;
  TNoise Noise(4242);
  TFilter Click;
  Click.Set(4200, 1.5f);
  for (size_t I = 0; I < Out.Frames(); ++I) {
    float T = float(I) * Dt;
    // Starts at 490 Hz and settles at 330 Hz. The fixed noise seed makes every run give the same
    // sound.
    float Hz = 330 + 160 * std::exp(-T / 0.010f);
    float Attack = std::min(1.0f, T / 0.001f);
    float Body = Knock.Sine(Hz) * std::exp(-T / 0.022f) * Attack;
    float Ring = (0.30f * Ring1.Sine(1620) * std::exp(-T / 0.025f) + 0.12f * Ring2.Sine(2930) * std::exp(-T / 0.014f)) * Attack;
    Click.Process(Noise.Next());
    float C = 0.45f * Click.Band() * std::exp(-T / 0.0025f);
    float V = 0.75f * Body + Ring + C;
    Out.L[I] = V;
    Out.R[I] = V;
  }
  FadeEdges(Out, 0.0f, 0.015f);
  Normalize(Out, 0.50f);
  return Out;
}

TStereo MakeMenuBlip() {
  // A soft sine blip that glides up slightly, with a gentle octave above.
  const float Length = 0.08f;
  TStereo Out(Frames(Length));
  TOscillator Tone, Octave;
  for (size_t I = 0; I < Out.Frames(); ++I) {
    float T = float(I) * Dt;
    float Hz = 880 * (1 + 0.06f * (1 - std::exp(-T / 0.012f)));
    // The raised cosine reaches 0 exactly at Length, so no fade-out is needed. Pitch rises about 6
    // %, from 880 Hz toward 933 Hz.
    float Env = std::min(1.0f, T / 0.004f) * 0.5f * (1 + std::cos(Pi * T / Length));
    float V = Env * (Tone.Sine(Hz) + 0.18f * Octave.Sine(2 * Hz));
    Out.L[I] = V;
    Out.R[I] = V;
  }
  Normalize(Out, 0.40f);
  return Out;
}

} // namespace datagen
