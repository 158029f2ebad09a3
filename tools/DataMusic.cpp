/*
 * Composes one piece of music from a TPieceStyle. ComposePiece first lays out a plan of bars: the
 * form, each bar's chord, and which parts play. It then renders each part note by note into its
 * own stereo track with the instrument functions. The lead comes from random two-bar motifs fitted
 * to the chords by RealiseMotif. Finally the tracks are mixed with echo and one shared reverb, and
 * the sum is mastered. All randomness comes from a TDataRandom and a TNoise seeded from Style.Seed
 * and consumed in a fixed order, so reordering calls changes the result.
 */
#include "DataMusic.h"

#include "DataImage.h"

#include <algorithm>
#include <cmath>

namespace datagen {

// Each entry is a TPieceStyle in field order. main writes the pieces in this order under their
// file names in the Music folder.
const std::vector<TPieceStyle> &MusicPieces() {
  static const std::vector<TPieceStyle> Pieces = {
      {"TubeRunner.mp3", 0xA11CE5u, 112.0f, 45, {0, 5, 2, 6}, {3, 5, 6, 4}, 0, 0},
      {"Afterglow.mp3", 0xB0B5EEDu, 96.0f, 40, {0, 6, 5, 6}, {5, 2, 3, 6}, 1, 1},
  };
  return Pieces;
}

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float Dt = 1.0f / float(SampleRate);
const int MinorScale[7] = {0, 2, 3, 5, 7, 8, 10};

// Seconds to frames, rounded, with negative times giving 0. At 44.1 kHz, 0.38 s is 16758 frames.
size_t ToFrame(float Seconds) { return size_t(std::max(0.0f, Seconds) * float(SampleRate) + 0.5f); }

// Division that rounds towards minus infinity: FloorDiv(-1, 7) is -1, where C++ division gives 0.
int FloorDiv(int A, int B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }

// MIDI note of scale degree Degree (any integer) above the tonic note Base.
int DegreeNote(int Degree, int Base) {
  // Example: Degree -1 with Base 45 gives Octave -1 and scale index 6, so the note is 45 - 12 + 10
  // = 43.
  int Octave = FloorDiv(Degree, 7);
  return Base + 12 * Octave + MinorScale[Degree - 7 * Octave];
}

// True when Degree is the root, third or fifth of the chord on scale degree Chord, or its seventh
// when Seventh is set. Octaves don't matter.
bool IsChordTone(int Degree, int Chord, bool Seventh) {
  int D = ((Degree - Chord) % 7 + 7) % 7;
  return D == 0 || D == 2 || D == 4 || (Seventh && D == 6);
}

// ---- Instruments. Each adds one note into a stereo track, starting at Start seconds. ----

void EnsureLength(TStereo &Track, size_t Frames) {
  // Tracks only grow, so a note added later never cuts off an earlier one.
  if (Frames > Track.Frames())
    Track.Resize(Frames);
}

// Three slightly detuned saws with different starting phases are spread across the stereo field,
// the lowest mostly left and the highest mostly right. Each side is low-passed at 1300 Hz. The
// note lasts Hold plus the envelope's release tail.
void PadNote(TStereo &Track, float Start, float Hold, int Note, float Velocity) {
  const TEnvelope Env{0.35f, 1.2f, 0.75f, 0.9f};
  const float Hz = MidiToHz(float(Note));
  const float Detune[3] = {0.9953f, 1.0f, 1.0047f};
  TOscillator Osc[3] = {TOscillator(0.1f), TOscillator(0.47f), TOscillator(0.83f)};
  TFilter FL, FR;
  FL.Set(1300, 0.7f);
  FR.Set(1300, 0.7f);
  const size_t Begin = ToFrame(Start), Count = ToFrame(Hold + Env.Tail());
  EnsureLength(Track, Begin + Count);
  for (size_t I = 0; I < Count; ++I) {
    float T = float(I) * Dt;
    float A = Env.At(T, Hold) * Velocity;
    float V0 = Osc[0].Saw(Hz * Detune[0]), V1 = Osc[1].Saw(Hz * Detune[1]), V2 = Osc[2].Saw(Hz * Detune[2]);
    FL.Process(0.75f * V0 + 0.5f * V1 + 0.25f * V2);
    FR.Process(0.25f * V0 + 0.5f * V1 + 0.75f * V2);
    Track.L[Begin + I] += A * FL.Low();
    Track.R[Begin + I] += A * FR.Low();
  }
}

// The cutoff starts at 180 + 1100 * Velocity Hz and falls back to 180 Hz with a 70 ms time
// constant, recomputed every 32 frames. tanh(1.5x) / tanh(1.5) rounds off the peaks while still
// mapping an input of 1 to 1.
void BassNote(TStereo &Track, float Start, float Hold, int Note, float Velocity) {
  const TEnvelope Env{0.004f, 0.25f, 0.6f, 0.05f};
  const float Hz = MidiToHz(float(Note));
  TOscillator Saw, Sub;
  TFilter F;
  const size_t Begin = ToFrame(Start), Count = ToFrame(Hold + Env.Tail());
  EnsureLength(Track, Begin + Count);
  for (size_t I = 0; I < Count; ++I) {
    float T = float(I) * Dt;
    if (I % 32 == 0)
      F.Set(180 + 1100 * std::exp(-T / 0.07f) * Velocity, 1.1f);
    F.Process(0.7f * Saw.Saw(Hz) + 0.6f * Sub.Sine(Hz));
    float V = std::tanh(1.5f * F.Low()) / std::tanh(1.5f) * Env.At(T, Hold) * Velocity;
    Track.L[Begin + I] += V;
    Track.R[Begin + I] += V;
  }
}

// Kind 0 is a pulse plus a saw tuned slightly below it. Any other Kind is a phase-modulated sine
// whose modulation index falls from 2.25 towards 0.25, so the attack is brightest. Vibrato fades
// in between 0.18 s and 0.45 s.
void LeadNote(TStereo &Track, int Kind, float Start, float Hold, int Note, float Velocity) {
  const TEnvelope Env = Kind == 0 ? TEnvelope{0.012f, 0.3f, 0.7f, 0.12f} : TEnvelope{0.003f, 0.6f, 0.35f, 0.3f};
  const float Hz = MidiToHz(float(Note));
  TOscillator Main, Second, Vibrato;
  TFilter F;
  F.Set(Kind == 0 ? 2600.0f : 5000.0f, 0.75f);
  const size_t Begin = ToFrame(Start), Count = ToFrame(Hold + Env.Tail());
  EnsureLength(Track, Begin + Count);
  for (size_t I = 0; I < Count; ++I) {
    float T = float(I) * Dt;
    float Depth = 0.004f * SmoothStep(0.18f, 0.45f, T); // about a quarter semitone
    float Bend = 1 + Depth * Vibrato.Sine(5.2f);
    float V;
    if (Kind == 0) {
      V = 0.7f * Main.Pulse(Hz * Bend, 0.36f) + 0.3f * Second.Saw(Hz * Bend * 0.997f);
    } else {
      float Index = 2.0f * std::exp(-T / 0.22f) + 0.25f;
      float Mod = Second.Sine(Hz * 2 * Bend);
      // Phase modulation: read the carrier's phase and offset it.
      float Phase = Main.Phase();
      Main.Sine(Hz * Bend);
      V = std::sin(2 * Pi * Phase + Index * Mod);
    }
    F.Process(V);
    float Out = F.Low() * Env.At(T, Hold) * Velocity;
    Track.L[Begin + I] += 0.55f * Out;
    Track.R[Begin + I] += 0.45f * Out;
  }
}

// Sustain is 0, so each note dies away after its 0.15 s decay whatever Hold is. 0.25 s past Hold
// is rendered instead of the envelope's tail. Pan 0 sends the note fully left and 1 fully right.
void ArpNote(TStereo &Track, float Start, float Hold, int Note, float Velocity, float Pan) {
  const TEnvelope Env{0.002f, 0.15f, 0.0f, 0.05f};
  const float Hz = MidiToHz(float(Note));
  TOscillator Osc;
  TFilter F;
  const size_t Begin = ToFrame(Start), Count = ToFrame(Hold + 0.25f);
  EnsureLength(Track, Begin + Count);
  for (size_t I = 0; I < Count; ++I) {
    float T = float(I) * Dt;
    if (I % 32 == 0)
      F.Set(300 + 2800 * std::exp(-T / 0.05f), 0.9f);
    F.Process(Osc.Saw(Hz));
    float V = F.Low() * Env.At(T, Hold) * Velocity;
    Track.L[Begin + I] += (1 - Pan) * V;
    Track.R[Begin + I] += Pan * V;
  }
}

// Pitch sweeps from 168 Hz down to 48 Hz, and a brief noise burst marks the attack. A 0.8 ms ramp
// avoids a step at the start, and the last 80 ms fade to zero, so the sound ends silent at 0.38 s.
void Kick(TStereo &Track, float Start, float Velocity, TNoise &Noise) {
  TOscillator Osc;
  const size_t Begin = ToFrame(Start), Count = ToFrame(0.38f);
  EnsureLength(Track, Begin + Count);
  for (size_t I = 0; I < Count; ++I) {
    float T = float(I) * Dt;
    float Hz = 48 + 120 * std::exp(-T / 0.03f);
    float V = Osc.Sine(Hz) * std::exp(-T / 0.16f) * std::min(1.0f, T / 0.0008f);
    V += 0.3f * Noise.Next() * std::exp(-T / 0.0015f);
    V *= Velocity * (1 - SmoothStep(0.3f, 0.38f, T));
    Track.L[Begin + I] += V;
    Track.R[Begin + I] += V;
  }
}

// A falling sine body near 185 Hz plus band-passed and some high-passed noise. It has an attack
// ramp like Kick's and fades to zero by 0.3 s.
void Snare(TStereo &Track, float Start, float Velocity, TNoise &Noise) {
  TOscillator Tone;
  TFilter F;
  F.Set(3200, 0.6f);
  const size_t Begin = ToFrame(Start), Count = ToFrame(0.3f);
  EnsureLength(Track, Begin + Count);
  for (size_t I = 0; I < Count; ++I) {
    float T = float(I) * Dt;
    F.Process(Noise.Next());
    float V = 0.55f * Tone.Sine(185 + 40 * std::exp(-T / 0.01f)) * std::exp(-T / 0.06f);
    V += 0.9f * (F.Band() + 0.3f * F.High()) * std::exp(-T / 0.09f);
    V *= Velocity * std::min(1.0f, T / 0.0006f) * (1 - SmoothStep(0.22f, 0.3f, T));
    Track.L[Begin + I] += V;
    Track.R[Begin + I] += V;
  }
}

void Hat(TStereo &Track, float Start, float Velocity, bool Open, TNoise &Noise) {
  TFilter F;
  F.Set(8000, 0.8f);
  const float Tau = Open ? 0.16f : 0.03f;
  // Six time constants: by the end the level has fallen to e^-6, about 0.25 %.
  const size_t Begin = ToFrame(Start), Count = ToFrame(Tau * 6);
  EnsureLength(Track, Begin + Count);
  for (size_t I = 0; I < Count; ++I) {
    float T = float(I) * Dt;
    F.Process(Noise.Next());
    float V = F.High() * std::exp(-T / Tau) * Velocity * std::min(1.0f, T / 0.0005f);
    Track.L[Begin + I] += 0.34f * V;
    Track.R[Begin + I] += 0.41f * V;
  }
}

// Three pulse oscillators add a metallic ring. Left and right draw separate noise, so the two
// sides differ. The envelope reaches zero at 2.2 s.
void Crash(TStereo &Track, float Start, float Velocity, TNoise &Noise) {
  TFilter FL, FR;
  FL.Set(6000, 0.5f);
  FR.Set(6500, 0.5f);
  TOscillator Metal[3];
  const size_t Begin = ToFrame(Start), Count = ToFrame(2.2f);
  EnsureLength(Track, Begin + Count);
  for (size_t I = 0; I < Count; ++I) {
    float T = float(I) * Dt;
    float Ring = 0.15f * (Metal[0].Pulse(587, 0.5f) + Metal[1].Pulse(845, 0.5f) + Metal[2].Pulse(1231, 0.5f));
    FL.Process(Noise.Next() + Ring);
    FR.Process(Noise.Next() + Ring);
    float Env = std::exp(-T / 0.55f) * Velocity * std::min(1.0f, T / 0.001f) * (1 - SmoothStep(1.8f, 2.2f, T));
    Track.L[Begin + I] += Env * FL.High();
    Track.R[Begin + I] += Env * FR.High();
  }
}

// ---- Composition ----

struct TBar {
  // Chord is a scale degree. BassHalf switches the bass to two half notes, Fill adds snare hits at
  // the bar's end, and Crash adds a cymbal on its downbeat.
  int Chord = 0;
  bool Seventh = false;
  bool Pad = true, Arp = false, Bass = false, BassHalf = false;
  bool Kick = false, Snare = false, Hats = false, Fill = false, Crash = false;
};

struct TMotifNote {
  int Start;  // sixteenths from the motif's start
  int Length; // sixteenths
  int Step;   // scale steps from the previous note
};

using TMotif = std::vector<TMotifNote>;

// Rhythms of one bar in sixteenths; negative entries are rests.
const std::vector<std::vector<int>> &BarRhythms() {
  // Every rhythm fills exactly one bar: its absolute values add up to 16.
  static const std::vector<std::vector<int>> R = {
      {4, 4, 4, 4}, {6, 2, 4, 4}, {4, 2, 2, 4, 4}, {3, 3, 2, 8}, {2, 2, 2, 2, 8},
      {8, 4, 4},    {-2, 2, 4, 2, 2, 4}, {6, 6, 4}, {4, 4, 8},
  };
  return R;
}

const std::vector<std::vector<int>> &EndRhythms() {
  // Ending rhythms also fill 16 sixteenths and close on a long note or a rest.
  static const std::vector<std::vector<int>> R = {{12, -4}, {4, 12}, {2, 2, 12}, {8, 8}};
  return R;
}

int RandomStep(TDataRandom &Random) {
  // Twelve equally likely entries: steps of one degree down or up come up 3 times in 12 each, and
  // leaps of three only once each.
  static const int Steps[] = {-2, -1, -1, -1, 1, 1, 1, 2, 2, 0, 3, -3};
  return Steps[Random.Int(int(std::size(Steps)))];
}

TMotif MakeMotif(TDataRandom &Random, bool Ending) {
  TMotif Motif;
  // Two bars. With Ending, the second bar takes a closing rhythm. Rests move the position without
  // adding a note.
  for (int Bar = 0; Bar < 2; ++Bar) {
    const auto &Set = (Ending && Bar == 1) ? EndRhythms() : BarRhythms();
    const std::vector<int> &Rhythm = Set[size_t(Random.Int(int(Set.size())))];
    int Pos = Bar * 16;
    for (int D : Rhythm) {
      if (D > 0)
        Motif.push_back({Pos, D, RandomStep(Random)});
      Pos += std::abs(D);
    }
  }
  return Motif;
}

struct TLeadNote {
  float Start, Hold;
  int Note;
  float Velocity;
};

// Places Motif on two bars starting at bar FirstBar, keeping strong and long notes on
// chord tones and every note within [Low, High] scale degrees.
void RealiseMotif(const TMotif &Motif, int FirstBar, const std::vector<TBar> &Bars, int &Degree, int Low, int High,
                  int Base, float Sixteenth, float Velocity, std::vector<TLeadNote> &Out) {
  // Degree is passed by reference, so consecutive calls continue from where the previous phrase
  // ended.
  for (size_t I = 0; I < Motif.size(); ++I) {
    const TMotifNote &M = Motif[I];
    int Wanted = Degree + M.Step;
    // A step past a bound is mirrored back from it: High 8 and Wanted 10 give 6.
    if (Wanted > High)
      Wanted = 2 * High - Wanted;
    if (Wanted < Low)
      Wanted = 2 * Low - Wanted;
    const TBar &Bar = Bars[size_t(FirstBar + M.Start / 16)];
    // Notes on the first or third beat of a bar, or lasting six sixteenths or more, move to a
    // chord tone of their own bar.
    if (M.Start % 8 == 0 || M.Length >= 6) {
      // Nearest chord tone, searching first in the direction of the step.
      int Dir = M.Step >= 0 ? 1 : -1;
      // Offset 0 keeps a note already on a chord tone. At each distance the step's own direction
      // is tried first, and candidates beyond Low or High are skipped.
      for (int Off = 0; Off < 4; ++Off) {
        if (Wanted + Dir * Off <= High && IsChordTone(Wanted + Dir * Off, Bar.Chord, Bar.Seventh)) {
          Wanted += Dir * Off;
          break;
        }
        if (Wanted - Dir * Off >= Low && IsChordTone(Wanted - Dir * Off, Bar.Chord, Bar.Seventh)) {
          Wanted -= Dir * Off;
          break;
        }
      }
    }
    Degree = std::clamp(Wanted, Low, High);
    float Accent = (M.Start % 8 == 0) ? 1.0f : 0.85f;
    float Start = float(FirstBar * 16 + M.Start) * Sixteenth;
    // Start counts sixteenths from bar 0. Hold is 92 % of the written length, leaving a gap before
    // the next note.
    Out.push_back({Start, float(M.Length) * Sixteenth * 0.92f, DegreeNote(Degree, Base), Velocity * Accent});
  }
}

// Chord notes in the pad's register, each as close as possible to the middle of it.
std::vector<int> Voicing(int Chord, bool Seventh, int Tonic) {
  // Root, third, fifth and, with Seventh, the seventh, each moved by octaves into Tonic + 8 to
  // Tonic + 21. That span holds 14 semitones, so every note lands in it. Example: Tonic 57 and
  // Chord 0 give 57, 60, 64, moved up to 69, 72, 76.
  std::vector<int> Notes;
  for (int Step = 0; Step <= (Seventh ? 6 : 4); Step += 2) {
    int N = DegreeNote(Chord + Step, Tonic);
    while (N < Tonic + 8)
      N += 12;
    while (N > Tonic + 21)
      N -= 12;
    Notes.push_back(N);
  }
  return Notes;
}

} // namespace

TStereo ComposePiece(const TPieceStyle &Style) {
  // Noise gets the seed with its low bit set, so its seed is odd and never 0.
  TDataRandom Random(Style.Seed);
  TNoise Noise(uint32_t(Style.Seed) | 1u);
  // At 112 beats per minute a beat lasts 0.536 s and a bar 2.14 s.
  const float Beat = 60.0f / Style.Bpm, Sixteenth = Beat / 4, BarLength = Beat * 4;

  // Form, in bars: intro 4, theme A 8, theme B 8, breakdown 4, theme A 8, outro 4, final 1.
  std::vector<TBar> Bars;
  // Adds Count bars cycling through the four-chord Progression. Setup receives the bar's index
  // within the section and Count, so it can mark the first and last bars.
  auto Section = [&](int Count, const int *Progression, auto &&Setup) {
    for (int I = 0; I < Count; ++I) {
      TBar B;
      B.Chord = Progression[I % 4];
      Setup(B, I, Count);
      Bars.push_back(B);
    }
  };
  // Intro: arpeggio throughout, bass and hats from the third bar, and kick only in the last bar.
  Section(4, Style.ProgressionA, [](TBar &B, int I, int) {
    B.Arp = true;
    B.Bass = I >= 2;
    B.Hats = I >= 2;
    B.Kick = I == 3;
  });
  // Every part on, a crash on the section's first bar and a snare fill on its last.
  auto Full = [](TBar &B, int I, int Count) {
    B.Arp = B.Bass = B.Kick = B.Snare = B.Hats = true;
    B.Fill = I == Count - 1;
    B.Crash = I == 0;
  };
  Section(8, Style.ProgressionA, Full);
  Section(8, Style.ProgressionB, [&](TBar &B, int I, int Count) {
    Full(B, I, Count);
    B.Seventh = true;
  });
  // Breakdown: no kick or snare, bass in half notes, hats from the third bar and a fill in the
  // last.
  Section(4, Style.ProgressionB, [](TBar &B, int I, int) {
    B.Arp = true;
    B.Bass = B.BassHalf = true;
    B.Hats = I >= 2;
    B.Fill = I == 3;
  });
  Section(8, Style.ProgressionA, Full);
  Section(4, Style.ProgressionA, [&](TBar &B, int I, int Count) {
    Full(B, I, Count);
    B.Fill = false;
  });
  // 4 + 8 + 8 + 4 + 8 + 4 gives 36 bars so far, so the closing bar is bar 36. Its flags set only
  // the pad; the loop below gives it bass, kick and crash itself.
  const int FinalBar = int(Bars.size());
  TBar Final;
  Final.Chord = 0;
  Bars.push_back(Final);

  // Three registers: bass at the tonic, pad an octave up, and arpeggio and lead two octaves up.
  const int Bass = Style.Tonic, Pad = Style.Tonic + 12, High = Style.Tonic + 24;
  TStereo PadTrack, ArpTrack, BassTrack, LeadTrack, DrumTrack, SnareTrack;

  // Harmony and rhythm section.
  for (int B = 0; B < int(Bars.size()); ++B) {
    const TBar &Bar = Bars[size_t(B)];
    const float T0 = float(B) * BarLength;
    const bool Last = B == FinalBar;
    // Pads hold for the whole bar and then ring on through their release. In the final bar they
    // hold for 60 % of it.
    if (Bar.Pad)
      for (int Note : Voicing(Bar.Chord, Bar.Seventh, Pad))
        PadNote(PadTrack, T0, Last ? BarLength * 0.6f : BarLength, Note, 1.0f);
    // Chords on degree 5 and above take their root an octave lower, keeping the bass from
    // climbing.
    const int Root = DegreeNote(Bar.Chord, Bass) - (Bar.Chord >= 5 ? 12 : 0);
    const int Fifth = Root + 7;
    // The final bar gets one bass note, a kick and a crash on its downbeat and skips all other
    // parts.
    if (Last) {
      BassNote(BassTrack, T0, BarLength * 0.5f, Root, 1.0f);
      Kick(DrumTrack, T0, 1.0f, Noise);
      Crash(DrumTrack, T0, 0.5f, Noise);
      continue;
    }
    if (Bar.Bass) {
      if (Bar.BassHalf) {
        BassNote(BassTrack, T0, Beat * 1.9f, Root, 0.8f);
        // The second half note alternates between fifth and root from bar to bar.
        BassNote(BassTrack, T0 + 2 * Beat, Beat * 1.9f, (B % 2) ? Fifth : Root, 0.7f);
      } else if (Style.Groove == 0) {
        // Eighth notes on the root with octave and fifth jumps, the off-beats a little softer.
        static const int Pattern[8] = {0, 0, 12, 0, 0, 7, 12, 0};
        for (int E = 0; E < 8; ++E)
          BassNote(BassTrack, T0 + float(E) * Beat / 2, Beat * 0.42f, Root + Pattern[E], E % 2 ? 0.8f : 1.0f);
      } else {
        // Six notes on sixteenths 0, 3, 6, 8, 11 and 14, grouped 3 + 3 + 2 in each half bar.
        static const int Steps[6] = {0, 3, 6, 8, 11, 14};
        static const int Pattern[6] = {0, 0, 7, 0, 12, 7};
        static const int Lengths[6] = {3, 3, 2, 3, 3, 2};
        for (int E = 0; E < 6; ++E)
          BassNote(BassTrack, T0 + float(Steps[E]) * Sixteenth, float(Lengths[E]) * Sixteenth * 0.85f,
                   Root + Pattern[E], E == 0 ? 1.0f : 0.85f);
      }
    }
    if (Bar.Arp) {
      std::vector<int> Tones = Voicing(Bar.Chord, Bar.Seventh, High);
      std::sort(Tones.begin(), Tones.end());
      // The lowest tone an octave up completes the set: a triad gives four tones and a seventh
      // chord five. Indices past the end, such as 4 with a triad, take the top tone.
      Tones.push_back(Tones[0] + 12);
      static const int Order16[16] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 4, 3, 2, 1};
      static const int Order8[8] = {0, 2, 3, 1, 2, 3, 1, 2};
      const int Steps = Style.Groove == 0 ? 16 : 8;
      const float Step = BarLength / float(Steps);
      for (int S = 0; S < Steps; ++S) {
        int Index = Style.Groove == 0 ? Order16[S] : Order8[S];
        // Louder on each beat (every 4th step of 16, or every 2nd of 8), times a random 0.9 to
        // 1.0. Successive steps alternate between pans 0.3 and 0.7.
        float Vel = (S % (Steps / 4) == 0 ? 1.0f : 0.75f) * float(Random.Range(0.9, 1.0));
        ArpNote(ArpTrack, T0 + float(S) * Step, Step * 0.5f, Tones[size_t(std::min(Index, int(Tones.size()) - 1))],
                Vel, S % 2 ? 0.7f : 0.3f);
      }
    }
    // Drums.
    for (int S = 0; S < 16; ++S) {
      const float T = T0 + float(S) * Sixteenth;
      // Drawn on every sixteenth, whether or not any drum plays.
      const float Human = float(Random.Range(0.9, 1.0));
      if (Bar.Kick) {
        // Groove 0 puts a kick on every beat; other grooves put it on sixteenths 0, 6 and 10.
        bool Hit = Style.Groove == 0 ? (S % 4 == 0) : (S == 0 || S == 6 || S == 10);
        if (Hit)
          Kick(DrumTrack, T, Human, Noise);
      }
      if (Bar.Snare && (S == 4 || S == 12))
        Snare(SnareTrack, T, Human, Noise);
      // Fill hits fall on sixteenths 13, 14 and 15 with velocities 0.6, 0.75 and 0.9, after the
      // regular snare on 12.
      if (Bar.Fill && S >= 12 && S != 12)
        Snare(SnareTrack, T, 0.45f + 0.15f * float(S - 12), Noise);
      if (Bar.Hats) {
        // Hats on every eighth, plus the last sixteenth of each beat in groove 0. The off-beat
        // eighths are accented, and sixteenth 14 rings open.
        bool Open = S == 14;
        if (S % 2 == 0 || (Style.Groove == 0 && S % 4 == 3))
          Hat(DrumTrack, T, (S % 4 == 2 ? 1.0f : 0.6f) * Human, Open, Noise);
      }
      if (Bar.Crash && S == 0)
        Crash(DrumTrack, T, 0.35f, Noise);
    }
  }

  // Lead: a motif stated, answered in sequence, and closed; theme B sits higher.
  std::vector<TLeadNote> Lead;
  // The motifs are drawn after the whole bar loop, so any change in how that loop uses Random also
  // changes the melody.
  const TMotif MotifA = MakeMotif(Random, false), EndA = MakeMotif(Random, true);
  const TMotif MotifB = MakeMotif(Random, false), EndB = MakeMotif(Random, true);
  // A theme covers eight bars: the motif three times, two bars apart, continuing from the running
  // degree, then its ending phrase. Each theme starts three degrees above Low.
  auto Theme = [&](int FirstBar, const TMotif &Motif, const TMotif &End, int Low, int HighDegree, float Velocity) {
    int Degree = Low + 3;
    RealiseMotif(Motif, FirstBar, Bars, Degree, Low, HighDegree, High, Sixteenth, Velocity, Lead);
    RealiseMotif(Motif, FirstBar + 2, Bars, Degree, Low, HighDegree, High, Sixteenth, Velocity, Lead);
    RealiseMotif(Motif, FirstBar + 4, Bars, Degree, Low, HighDegree, High, Sixteenth, Velocity, Lead);
    RealiseMotif(End, FirstBar + 6, Bars, Degree, Low, HighDegree, High, Sixteenth, Velocity, Lead);
  };
  // Theme A plays over bars 4 to 11 and 24 to 31, and theme B over 12 to 19 on degrees 2 to 10.
  // The closing phrase at bars 32 and 33 is softer.
  Theme(4, MotifA, EndA, 0, 8, 1.0f);
  Theme(12, MotifB, EndB, 2, 10, 1.0f);
  Theme(24, MotifA, EndA, 0, 8, 1.0f);
  {
    int Degree = 3;
    RealiseMotif(EndA, 32, Bars, Degree, 0, 8, High, Sixteenth, 0.8f, Lead);
  }
  for (const TLeadNote &N : Lead)
    LeadNote(LeadTrack, Style.Lead, N.Start, N.Hold, N.Note, N.Velocity);

  // Mix: echo on lead and arpeggio, one shared reverb.
  const float Dotted = Beat * 0.75f;
  AddEcho(LeadTrack, Dotted, 0.35f, 0.3f);
  AddEcho(ArpTrack, Dotted, 0.3f, 0.35f);
  // All bars plus 3 seconds of tail. Every track is resized to this length so that Mix lines them
  // up frame by frame.
  size_t Length = ToFrame(float(Bars.size()) * BarLength + 3.0f);
  for (TStereo *T : {&PadTrack, &ArpTrack, &BassTrack, &LeadTrack, &DrumTrack, &SnareTrack})
    T->Resize(Length);
  // Each track reaches the reverb at its dry level times its send amount; for example, the snare
  // at 0.40 * 0.30 = 0.12.
  TStereo Send(Length);
  Send.Mix(PadTrack, 0, 0.5f * 0.10f);
  Send.Mix(LeadTrack, 0, 0.3f * 0.20f);
  Send.Mix(ArpTrack, 0, 0.4f * 0.07f);
  Send.Mix(SnareTrack, 0, 0.3f * 0.40f);
  TStereo Room = Reverb(Send, 0.82f, 0.35f);
  TStereo Mix(Length);
  Mix.Mix(PadTrack, 0, 0.10f);
  Mix.Mix(ArpTrack, 0, 0.07f);
  Mix.Mix(BassTrack, 0, 0.30f);
  Mix.Mix(LeadTrack, 0, 0.20f);
  Mix.Mix(DrumTrack, 0, 0.55f);
  Mix.Mix(SnareTrack, 0, 0.40f);
  Mix.Mix(Room, 0, 1.0f);

  // Master: remove DC, set the level, limit the peaks, fade the very ends.
  float PrevInL = 0, PrevInR = 0, OutL = 0, OutR = 0;
  // One-pole high-pass, y = x - previous x + Pole * previous y, with its corner near 20 Hz. At
  // 44.1 kHz, Pole is about 0.99715.
  const float Pole = 1.0f - 2 * Pi * 20.0f * Dt;
  for (size_t I = 0; I < Mix.Frames(); ++I) {
    OutL = Mix.L[I] - PrevInL + Pole * OutL;
    OutR = Mix.R[I] - PrevInR + Pole * OutR;
    PrevInL = Mix.L[I];
    PrevInR = Mix.R[I];
    Mix.L[I] = OutL;
    Mix.R[I] = OutR;
  }
  double Energy = 0;
  for (size_t I = 0; I < Mix.Frames(); ++I)
    Energy += double(Mix.L[I]) * Mix.L[I] + double(Mix.R[I]) * Mix.R[I];
  // Mean square over both channels. The max keeps an empty mix from dividing by zero.
  const float Rms = float(std::sqrt(Energy / double(2 * std::max<size_t>(1, Mix.Frames()))));
  const float TargetRms = 0.13f; // about -17.7 dBFS
  // Peak(Mix) * TargetRms / Rms is the peak the mix reaches when scaled by TargetRms / Rms. A
  // silent mix is left unscaled.
  if (Rms > 0)
    Normalize(Mix, Peak(Mix) * TargetRms / Rms);
  Limit(Mix, 0.70f, 0.12f);
  FadeEdges(Mix, 0.01f, 0.5f);
  return Mix;
}

} // namespace datagen
