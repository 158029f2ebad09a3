// MP3 encoding with LAME: 44.1 kHz joint stereo, constant bit rate, no ID3 tag, and the
// LAME/Info tag written back into the first frame so that decoders trim the encoder's
// delay and padding.
#pragma once

#include "DataSynth.h"

#include <string>

namespace datagen {

// Samples are clamped to -1..1 before encoding. Throws std::runtime_error on any failure.
void WriteMp3(const std::string &Path, const TStereo &Sound, int Kbps);

} // namespace datagen
