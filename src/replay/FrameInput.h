// What one frame hands the world: how long the frame lasted and how each paddle is steered.
// The game window fills it from the player's actions; a replay reads it from its file; a
// network peer will send exactly this for its paddle. It holds no window, clock or device
// state, so the world advanced by the same inputs from the same start is the same world.
//
// Encoding (version FrameInputVersion), little-endian, 5 to 21 bytes:
//   byte 0       flags: bit 0 paddle 0 steered, bit 1 paddle 1 steered; other bits 0
//   bytes 1-4    DeltaTime, IEEE 754 single
//   then, for each steered paddle in index order, its velocity x and y (two singles).
// A paddle that is not steered keeps the velocity it has (the computer's, or the last one
// given while the player could not steer: menu or console open). Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint8_t FrameInputVersion = 1;

struct TPaddleSteering {
  bool Steered = false;  // false: the paddle keeps its velocity; the fields below are unused
  float VelocityX = 0;   // units per ms in the paddle's plane (left is +y, down is +x)
  float VelocityY = 0;

  bool operator==(const TPaddleSteering &Other) const = default;
};

struct TFrameInput {
  float DeltaTime = 0;  // real ms of the frame, before the time factor
  std::array<TPaddleSteering, 2> Paddles{};  // [0] the near paddle, [1] the far one

  bool operator==(const TFrameInput &Other) const = default;
};

// Appends the encoding of Input to Out.
void AppendFrameInput(const TFrameInput &Input, std::vector<uint8_t> &Out);
// Reads one input at Data[Offset] and moves Offset past it. False (Offset unchanged) when the
// bytes end first or the flags hold an unknown bit.
bool ReadFrameInput(const uint8_t *Data, size_t Size, size_t &Offset, TFrameInput &Input);

// Little-endian helpers shared by the replay's encodings.
void AppendUint32(std::vector<uint8_t> &Out, uint32_t Value);
void AppendFloat(std::vector<uint8_t> &Out, float Value);
bool ReadUint32(const uint8_t *Data, size_t Size, size_t &Offset, uint32_t &Value);
bool ReadFloat(const uint8_t *Data, size_t Size, size_t &Offset, float &Value);
