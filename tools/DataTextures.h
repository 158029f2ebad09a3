// The game's pictures, each drawn procedurally for the way the game maps it.
#pragma once

#include "DataImage.h"

namespace datagen {

// Sphere map: s = longitude (wraps), t = 0 at the -z pole (top row) to 1 at the +z pole.
TImage MakeBall();
// Paddle face: the flat faces use the disc of radius 0.405 (texture units) around the
// centre, the rounded rim the ring from there out to 0.5.
TImage MakePaddle();
// Light spot projected onto a paddle, 12.5 world units across, alpha = the paddle's opacity.
TImage MakePaddleLight();
// Wall panel, repeated 6 times around and 3 times along the tube: must tile seamlessly.
TImage MakeWall();
// Light map over the whole tube: s = angle / 360 degrees, t = (z + 13) / 26.
TImage MakeWallLight();
// Multiplied onto the wall: white = unchanged.
TImage MakeBallShadow();
// Additive flare: black = nothing added.
TImage MakeLight();
TImage MakeBackground();
// Additive spark streak: s along the streak (0 = head), t across it.
TImage MakeParticle();

} // namespace datagen
