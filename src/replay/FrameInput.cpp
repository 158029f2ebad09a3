/*
 * Writes and reads one frame of input: a flags byte, an optional byte of camera moves, the frame's
 * DeltaTime and the velocities of steered paddles, plus the little-endian 32-bit and float helpers
 * that the replay file shares. AppendFrameInput and ReadFrameInput mirror each other byte for
 * byte, so a change to one needs the same change to the other.
 */
#include "replay/FrameInput.h"

#include <bit>

namespace {

constexpr uint8_t ServeFlag = 0x04;
constexpr uint8_t CameraFlag = 0x08;
// Bit i below ServeFlag marks paddle i as steered. Any bit outside this mask makes ReadFrameInput
// refuse the frame.
constexpr uint8_t KnownFlags = 0x0f;

}  // namespace

void AppendUint32(std::vector<uint8_t> &Out, uint32_t Value) {
  // Low byte first: 0x11223344 is written as 44 33 22 11.
  for (int Shift = 0; Shift < 32; Shift += 8) Out.push_back(static_cast<uint8_t>(Value >> Shift));
}

void AppendFloat(std::vector<uint8_t> &Out, float Value) { AppendUint32(Out, std::bit_cast<uint32_t>(Value)); }

bool ReadUint32(const uint8_t *Data, size_t Size, size_t &Offset, uint32_t &Value) {
  // Offset > Size is tested first so that Size - Offset cannot wrap around.
  if (Offset > Size || Size - Offset < 4) return false;
  Value = 0;
  for (int i = 0; i < 4; ++i) Value |= static_cast<uint32_t>(Data[Offset + i]) << (8 * i);
  Offset += 4;
  return true;
}

bool ReadFloat(const uint8_t *Data, size_t Size, size_t &Offset, float &Value) {
  uint32_t Bits = 0;
  if (!ReadUint32(Data, Size, Offset, Bits)) return false;
  Value = std::bit_cast<float>(Bits);
  return true;
}

void AppendFrameInput(const TFrameInput &Input, std::vector<uint8_t> &Out) {
  uint8_t Flags = 0;
  for (size_t i = 0; i < Input.Paddles.size(); ++i)
    if (Input.Paddles[i].Steered) Flags |= static_cast<uint8_t>(1u << i);
  if (Input.Serve) Flags |= ServeFlag;
  // Moves outside CameraMoveAll are dropped, and the camera byte is written only when a move
  // remains, because the reader treats a camera byte of 0 as damage.
  const uint8_t Moves = Input.CameraMoves & CameraMoveAll;
  if (Moves != 0) Flags |= CameraFlag;
  // Example: a serve with no steering and no camera move is flags 0x04 followed by the four
  // DeltaTime bytes, 5 bytes in all.
  Out.push_back(Flags);
  if (Moves != 0) Out.push_back(Moves);
  AppendFloat(Out, Input.DeltaTime);
  for (const TPaddleSteering &Paddle : Input.Paddles) {
    if (!Paddle.Steered) continue;
    AppendFloat(Out, Paddle.VelocityX);
    AppendFloat(Out, Paddle.VelocityY);
  }
}

bool ReadFrameInput(const uint8_t *Data, size_t Size, size_t &Offset, TFrameInput &Input) {
  // Parsing works on At and the local Read and commits to Input and Offset only at the end, so a
  // failure leaves both unchanged.
  size_t At = Offset;
  if (At >= Size) return false;
  const uint8_t Flags = Data[At++];
  if ((Flags & ~KnownFlags) != 0) return false;
  TFrameInput Read;
  Read.Serve = (Flags & ServeFlag) != 0;
  if ((Flags & CameraFlag) != 0) {
    // Present only when some move is: a byte of no move, or of unknown ones, is damage.
    if (At >= Size) return false;
    Read.CameraMoves = Data[At++];
    if (Read.CameraMoves == 0 || (Read.CameraMoves & ~CameraMoveAll) != 0) return false;
  }
  if (!ReadFloat(Data, Size, At, Read.DeltaTime)) return false;
  for (size_t i = 0; i < Read.Paddles.size(); ++i) {
    TPaddleSteering &Paddle = Read.Paddles[i];
    Paddle.Steered = (Flags & (1u << i)) != 0;
    if (!Paddle.Steered) continue;
    if (!ReadFloat(Data, Size, At, Paddle.VelocityX) || !ReadFloat(Data, Size, At, Paddle.VelocityY)) return false;
  }
  Input = Read;
  Offset = At;
  return true;
}
