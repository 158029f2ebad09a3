// What one frame hands the world: how long the frame lasted, how each paddle is steered, a
// serve and the free camera's moves. The game window fills it from the player's actions; a
// replay reads it from its file; a network tick is one. It holds no window, clock or device
// state, so the world advanced by the same inputs from the same start is the same world.
#pragma once

#include <array>
#include <cstdint>

struct TPaddleSteering {
  bool Steered = false;  // false: the paddle keeps its velocity; the fields below are unused
  float VelocityX = 0;   // units per ms in the paddle's plane (left is +y, down is +x)
  float VelocityY = 0;

  bool operator==(const TPaddleSteering &Other) const = default;
};

// The free camera's moves this frame, one bit each (it moves only while the automatic camera
// is off): a step of 0.1 units along its view, a turn of 0.01 radians.
enum TCameraMove : uint8_t {
  CameraMoveForward = 1,
  CameraMoveBack = 2,
  CameraMovePitchUp = 4,
  CameraMovePitchDown = 8,
  CameraMoveYawLeft = 16,
  CameraMoveYawRight = 32,
};
inline constexpr uint8_t CameraMoveAll = 63;

struct TFrameInput {
  float DeltaTime = 0;  // real ms of the frame, before the time factor
  std::array<TPaddleSteering, 2> Paddles{};  // [0] the near paddle, [1] the far one
  // A player asks for the next point (after a decided one, or to take over from the demo).
  bool Serve = false;
  uint8_t CameraMoves = 0;  // TCameraMove bits

  bool operator==(const TFrameInput &Other) const = default;
};
