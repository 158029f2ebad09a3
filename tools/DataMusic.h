// Background music: short pieces composed and played by the generator itself (chords,
// bass, lead, arpeggio, drums), mixed to a clean stereo master.
#pragma once

#include "DataSynth.h"

#include <cstdint>
#include <vector>

namespace datagen {

struct TPieceStyle {
  const char *FileName;  // below Data/Music/
  uint64_t Seed;         // melody and humanising choices
  float Bpm;
  int Tonic;             // MIDI note of the key's tonic in the bass octave (natural minor)
  int ProgressionA[4];   // scale degrees 0..6, one chord a bar
  int ProgressionB[4];
  int Groove;            // 0: four on the floor with 16th arpeggio, 1: broken beat with 8th arpeggio
  int Lead;              // 0: soft pulse lead, 1: FM bell lead
};

const std::vector<TPieceStyle> &MusicPieces();

// Composes and renders one piece: intro from silence, two themes, a breakdown, the first
// theme again and an ending on the tonic that decays to silence, so that any piece can
// follow it. Peak at most 0.7 (-3 dBFS).
TStereo ComposePiece(const TPieceStyle &Style);

} // namespace datagen
