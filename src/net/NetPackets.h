// The packets two game programs exchange over the network, and their byte layout.
//
// Every packet starts with a type byte; the rest is little-endian, of a size that follows
// from the type (and, for input, from its count byte) and is checked exactly. Decoding
// checks every field before anything is used: magic, versions as printable text, levels,
// steering as finite numbers within the paddle's full speed, counts, flags and reasons. A
// packet that fails any check decodes to nothing (std::nullopt) and is counted by the
// caller; nothing else ever happens to it. Byte layouts are listed in docs/network.md.
//
// Pure functions, no state, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

// "K3DN" as the first four bytes after the type of a hello or a welcome.
inline constexpr uint32_t NetMagic = 0x4E44334Bu;
// Bumped whenever a layout or the meaning of a field changes. The hello's type, magic,
// protocol and game version keep their places in every future protocol, so that a
// mismatch can always be told by version.
inline constexpr uint16_t NetProtocolVersion = 2;
// The game's version travels as up to 15 printable ASCII characters, padded with NULs.
inline constexpr size_t NetVersionBytes = 16;
// Full speed of a paddle along each axis, units per ms (the keys' speed); a steering
// component beyond it is refused.
inline constexpr float NetSteeringBound = 0.015f;
// Most inputs one input packet carries (a window of consecutive ticks).
inline constexpr size_t NetMaxInputsPerPacket = 32;
inline constexpr int32_t NetMinLevel = 1, NetMaxLevel = 99;

enum class TNetPacketType : uint8_t {
  Hello = 1,     // joiner -> host: who I am
  Welcome = 2,   // host -> joiner: the match is on, with its level, seed and input delay
  Refuse = 3,    // either way: no match, and why
  Input = 4,     // steering for a window of ticks, and what the sender has received
  Checksum = 5,  // the sender's world after a tick
  Ping = 6,
  Pong = 7,
  Bye = 8,       // the sender leaves the match
};

// Why a hello is refused.
enum class TNetRefusal : uint8_t {
  Version = 1,  // another protocol or game version; the refusal carries the sender's version
  Busy = 2,     // the host already has its player
  Malformed = 3,
};

// Why a peer says goodbye.
enum class TNetByeReason : uint8_t {
  Quit = 1,        // the player left the match
  OutOfStep = 2,   // the sender's checksums differ from ours
  PoorConnection = 3,  // the sender's checksums went unanswered too long: traffic starves
};

// Input flags: bit 0 asks for the next point once one is over. Other bits must be clear.
inline constexpr uint8_t NetInputServe = 0x01;
inline constexpr uint8_t NetInputKnownFlags = NetInputServe;

// One paddle's steering for one tick: velocity in the paddle's plane, units per ms, in the
// world's axes (x, y), each within +-NetSteeringBound.
struct TTickInput {
  float X = 0;
  float Y = 0;
  uint8_t Flags = 0;
  bool operator==(const TTickInput &) const = default;
};

struct TNetHello {
  uint16_t Protocol = NetProtocolVersion;
  std::string Version;  // the game's version, printable ASCII, at most 15 characters
  int32_t Level = 1;    // the level the joiner chose (the host's choice decides)
  bool operator==(const TNetHello &) const = default;
};
struct TNetWelcome {
  uint16_t Protocol = NetProtocolVersion;
  std::string Version;
  int32_t Level = 1;  // the match's start level, 1..99
  uint8_t Delay = 0;  // input delay in ticks, NetMinDelay..NetMaxDelay (checked by the session)
  uint32_t Seed = 0;  // the shared random generator's state at tick 0
  bool operator==(const TNetWelcome &) const = default;
};
struct TNetRefuse {
  TNetRefusal Reason = TNetRefusal::Malformed;
  std::string Version;  // the sender's game version
  bool operator==(const TNetRefuse &) const = default;
};
struct TNetInput {
  uint32_t FirstTick = 0;          // tick of Inputs[0]; the others follow one a tick
  uint32_t Received = 0;           // the sender holds every input of ours before this tick
  std::vector<TTickInput> Inputs;  // 0..NetMaxInputsPerPacket (0: an acknowledgement only)
  bool operator==(const TNetInput &) const = default;
};
struct TNetChecksum {
  uint32_t Tick = 0;  // the world after stepping this tick
  uint64_t Sum = 0;
  bool operator==(const TNetChecksum &) const = default;
};
struct TNetPing {
  uint32_t Stamp = 0;  // the sender's clock, ms; a pong echoes it
  bool operator==(const TNetPing &) const = default;
};
struct TNetPong {
  uint32_t Stamp = 0;
  bool operator==(const TNetPong &) const = default;
};
struct TNetBye {
  TNetByeReason Reason = TNetByeReason::Quit;
  bool operator==(const TNetBye &) const = default;
};

using TNetPacket =
    std::variant<TNetHello, TNetWelcome, TNetRefuse, TNetInput, TNetChecksum, TNetPing, TNetPong, TNetBye>;

// Sizes in bytes, type byte included.
inline constexpr size_t NetHelloSize = 1 + 4 + 2 + NetVersionBytes + 1;          // 24
inline constexpr size_t NetWelcomeSize = 1 + 4 + 2 + NetVersionBytes + 1 + 1 + 4;  // 29
inline constexpr size_t NetRefuseSize = 1 + 1 + NetVersionBytes;                // 18
inline constexpr size_t NetInputHeaderSize = 1 + 4 + 4 + 1;                     // 10
inline constexpr size_t NetInputEntrySize = 4 + 4 + 1;                          // 9
inline constexpr size_t NetChecksumSize = 1 + 4 + 8;                             // 13
inline constexpr size_t NetPingSize = 1 + 4;                                     // 5
inline constexpr size_t NetByeSize = 1 + 1;                                      // 2
inline constexpr size_t NetMaxPacketSize = NetInputHeaderSize + NetMaxInputsPerPacket * NetInputEntrySize;

// The bytes of Packet. Raises std::invalid_argument for a packet that would not decode
// (a version that is too long or not printable, a level or steering out of range, too many
// inputs): what goes out is held to the same checks as what comes in.
std::vector<uint8_t> EncodePacket(const TNetPacket &Packet);
// The packet in Bytes, or nothing when any check fails.
std::optional<TNetPacket> DecodePacket(std::span<const uint8_t> Bytes);

// True for a version text that fits a packet: 1..15 printable ASCII characters.
bool ValidNetVersion(const std::string &Version);
// True for steering the decoder accepts: finite, each axis within +-NetSteeringBound,
// only known flags.
bool ValidTickInput(const TTickInput &Input);
