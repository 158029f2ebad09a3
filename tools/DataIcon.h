// The game's icon: the tube seen from its mouth, the ball in front of the far opening.
// One description, drawn twice: as a picture (anti-aliased, any size) and as SVG text, in
// a 256 x 256 unit square.
#pragma once

#include <string>

#include "DataImage.h"

namespace datagen {

// The icon at Size x Size pixels, transparent outside the tube's rim.
TImage MakeIcon(int Size);
// The same icon as a scalable SVG document.
std::string MakeIconSvg();
// Writes an 8-bit RGBA PNG (non-premultiplied). Throws std::runtime_error on failure.
void WritePNG(const std::string &Path, const TImage &Image);

} // namespace datagen
