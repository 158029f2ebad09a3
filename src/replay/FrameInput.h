// The encoding of the world's input record (sim/Input.h): how a replay keeps a frame.
//
// Encoding (version FrameInputVersion), little-endian, 5 to 22 bytes:
//   byte 0       flags: bit 0 paddle 0 steered, bit 1 paddle 1 steered, bit 2 a serve, bit 3
//                the free camera moved; other bits 0
//   byte 1       with bit 3 only: the camera's moves (TCameraMove bits, at least one)
//   then 4 bytes DeltaTime, IEEE 754 single,
//   then, for each steered paddle in index order, its velocity x and y (two singles).
// A paddle that is not steered keeps the velocity it has (the computer's, or the last one
// given while the player could not steer: menu or console open). Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/Input.h"

inline constexpr uint8_t FrameInputVersion = 2;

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
