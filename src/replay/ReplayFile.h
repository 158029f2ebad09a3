// A replay: everything needed to play one point again exactly, and its file format.
//
// A point is the world from the game's Restart into a point until the next Restart. It plays
// again from the generator's state before that Restart, the settings that steer the world
// (time factor, level, the computer's error spreads and scores, the camera's mode, particle
// tuning), and then, frame by frame, the frame's input (FrameInput.h: steering, serve, the
// free camera's moves) and every change of those settings made between frames (the console).
// The checksum of the whole world (sim/World.h) after every frame is kept too, so that a
// replay that does not come out the same is caught.
//
// File layout (all numbers little-endian; docs/replays.md tells more):
//   "KELTORPL"                      magic, 8 bytes
//   u16 format version              ReplayFormatVersion
//   u8  frame input version         FrameInputVersion
//   u8  n, n bytes                  the game's version ("1.0.1"), n <= 32
//   u32 simulation version          ReplaySimulationVersion
//   u64 recorded at                 seconds since 1970 (UTC)
//   u32 generator state             before the point's Restart
//   settings block                  as the record 'S' below, without the tag
//   records, each a tag byte then its body:
//     'F' frame input (FrameInput.h)
//     'S' settings: f32 TimeFactor, i32 Level, f32 ErrorSpreadA, f32 ErrorSpreadB, i32 Wins,
//         i32 Losses, u8 AutoMoveCamera, f32 FadeTime, f32 EnergyLoss, i32 NewParticles,
//         f32 ParticleMeanVelocity, f32 ParticleVelocityStdDev, f32 EnergyMean, f32 EnergyStdDev
//     'E' end: u32 frame count, u64 world checksum after the last frame, u32 CRC-32 of every
//         byte before the CRC
// Nothing may follow the end record. Any thread; no I/O here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "replay/FrameInput.h"
#include "sim/Fnv.h"

inline constexpr uint16_t ReplayFormatVersion = 2;
// Raised whenever the simulation changes what it makes of the same inputs: older replays
// are then refused rather than played wrongly.
inline constexpr uint32_t ReplaySimulationVersion = 3;
// A file larger than this is refused without reading it (a point of a quarter of an hour at
// a thousand frames a second is about 20 MB).
inline constexpr size_t MaxReplayBytes = 64u << 20;

// The most frames a point's replay holds: 5 minutes at a thousand frames a second, 83 at
// sixty. Longer points are not kept (a frame takes about 200 bytes until its point ends).
inline constexpr uint32_t MaxReplayFrames = 300000;
// The most sparks a burst may throw, as the console allows.
inline constexpr int32_t MaxReplayNewParticles = 10000;
// The longest a recorded frame may be, real ms (the game's frame after a stall of an hour).
inline constexpr float MaxReplayFrameLength = 3600000;

// The settings the world reads while it moves, as the console can change them.
struct TWorldSettings {
  float TimeFactor = 1;
  int32_t Level = 1;
  // The computer's error spreads: those of Level, unless a new game kept the last level's.
  float ErrorSpreadA = 0.6f;
  float ErrorSpreadB = 0.4f;
  int32_t Wins = 0;
  int32_t Losses = 0;
  bool AutoMoveCamera = true;
  float FadeTime = 0.007f;
  float EnergyLoss = 0.2f;
  int32_t NewParticles = 100;
  float ParticleMeanVelocity = 0.002f;
  float ParticleVelocityStdDev = 0.005f;
  float EnergyMean = 30;
  float EnergyStdDev = 20;

  // Bit for bit: a NaN equals the same NaN, 0 does not equal -0.
  bool SameAs(const TWorldSettings &Other) const;
};

struct TReplayRecord {
  enum class TKind : uint8_t { Frame = 'F', Settings = 'S' };
  TKind Kind = TKind::Frame;
  TFrameInput Input;        // valid for Frame
  TWorldSettings Settings;  // valid for Settings
};

struct TReplay {
  std::string GameVersion;  // of the game that recorded it
  uint64_t RecordedAt = 0;  // seconds since 1970 (UTC)
  uint32_t Seed = 0;        // the shared generator before the point's Restart
  TWorldSettings Settings;  // at the start
  std::vector<TReplayRecord> Records;
  uint32_t FrameCount = 0;  // the Frame records
  uint64_t Checksum = 0;    // folded from the world's checksum after every frame
};

// A file that is not a replay, from another version, damaged or truncated. The message
// names what is wrong, for the player ("... is truncated").
class EReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<uint8_t> EncodeReplay(const TReplay &Replay);
// Reads a replay recorded by game version GameVersion (others are refused). Raises
// EReplayError; never reads outside Data[0, Size).
TReplay DecodeReplay(const uint8_t *Data, size_t Size, const std::string &GameVersion);

// CRC-32 (the zlib polynomial) of Size bytes.
uint32_t Crc32(const uint8_t *Data, size_t Size);
