/*
 * Encodes each TNetPacket alternative to bytes and decodes bytes back: one type byte, then
 * little-endian fields. EncodePacket visits the variant with TEncoder, which writes through
 * TWriter. It throws std::invalid_argument instead of writing a version, level, input count or
 * steering value that would not fit its field or pass the decoder's checks. DecodePacket checks
 * each type's exact size before reading through TReader, which does no bounds checks of its own,
 * and returns nullopt on any wrong size, out-of-range value or bad text. Hello and Welcome share
 * the greeting prefix written by WriteGreeting and read by ReadGreeting.
 */
#include "net/NetPackets.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace {

// Appends little-endian fields to a packet being written.
class TWriter {
 public:
  // The type byte always comes first; TReader starts at offset 1 to skip it.
  explicit TWriter(TNetPacketType Type) { FBytes.push_back(static_cast<uint8_t>(Type)); }
  void U8(uint8_t V) { FBytes.push_back(V); }
  void U16(uint16_t V) { Unsigned(V, 2); }
  void U32(uint32_t V) { Unsigned(V, 4); }
  void U64(uint64_t V) { Unsigned(V, 8); }
  void F32(float V) { U32(std::bit_cast<uint32_t>(V)); }
  void Version(const std::string &V) {
    if (!ValidNetVersion(V)) throw std::invalid_argument("version text does not fit a packet");
    // The version takes a fixed NetVersionBytes field, padded with NULs; ValidNetVersion demands
    // fewer characters than that, so at least one NUL always ends the text.
    for (size_t i = 0; i < NetVersionBytes; ++i) U8(i < V.size() ? static_cast<uint8_t>(V[i]) : 0);
  }
  // Moves the bytes out, so each writer yields one packet.
  std::vector<uint8_t> Take() { return std::move(FBytes); }

 private:
  void Unsigned(uint64_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i) FBytes.push_back(static_cast<uint8_t>(V >> (8 * i)));
  }
  std::vector<uint8_t> FBytes;
};

// Reads little-endian fields after the type byte; the caller has checked the size.
class TReader {
 public:
  explicit TReader(std::span<const uint8_t> Bytes) : FBytes(Bytes) {}
  // Unchecked indexing: it relies on DecodePacket having matched the size to the type first.
  uint8_t U8() { return FBytes[FAt++]; }
  uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }
  uint64_t U64() { return Unsigned(8); }
  float F32() { return std::bit_cast<float>(U32()); }
  // Printable ASCII followed by NULs only, at least one character.
  std::optional<std::string> Version() {
    std::string Text;
    bool Ended = false;
    for (size_t i = 0; i < NetVersionBytes; ++i) {
      const uint8_t C = U8();
      if (C == 0) {
        Ended = true;
      } else if (Ended || C < 0x20 || C > 0x7E) {
        return std::nullopt;
      } else {
        Text.push_back(static_cast<char>(C));
      }
    }
    // Catches an all-NUL field, which would otherwise give empty text.
    if (!ValidNetVersion(Text)) return std::nullopt;
    return Text;
  }

 private:
  uint64_t Unsigned(int Bytes) {
    uint64_t V = 0;
    // Little-endian: bytes 34 12 give 0x1234.
    for (int i = 0; i < Bytes; ++i) V |= static_cast<uint64_t>(FBytes[FAt++]) << (8 * i);
    return V;
  }
  std::span<const uint8_t> FBytes;
  size_t FAt = 1;  // past the type
};

bool ValidLevel(int32_t Level) { return Level >= NetMinLevel && Level <= NetMaxLevel; }

// The fields a hello and a welcome begin with: magic, protocol, version, level.
template <class TGreeting>
void WriteGreeting(TWriter &W, const TGreeting &P) {
  // Throws rather than send a level that ReadGreeting would refuse.
  if (!ValidLevel(P.Level)) throw std::invalid_argument("level out of range");
  W.U32(NetMagic);
  W.U16(P.Protocol);
  W.Version(P.Version);
  W.U8(static_cast<uint8_t>(P.Level));
}

template <class TGreeting>
bool ReadGreeting(TReader &R, TGreeting &P) {
  // A wrong magic stops reading before any other field is taken.
  if (R.U32() != NetMagic) return false;
  P.Protocol = R.U16();
  auto Version = R.Version();
  if (!Version) return false;
  P.Version = *Version;
  // The level comes from one byte and is range-checked after all greeting fields are read.
  P.Level = R.U8();
  return ValidLevel(P.Level);
}

struct TEncoder {
  std::vector<uint8_t> operator()(const TNetHello &P) const {
    TWriter W(TNetPacketType::Hello);
    WriteGreeting(W, P);
    return W.Take();
  }
  std::vector<uint8_t> operator()(const TNetWelcome &P) const {
    TWriter W(TNetPacketType::Welcome);
    WriteGreeting(W, P);
    // Delay and Seed follow the greeting; NetWelcomeSize must count them.
    W.U8(P.Delay);
    W.U32(P.Seed);
    return W.Take();
  }
  std::vector<uint8_t> operator()(const TNetRefuse &P) const {
    TWriter W(TNetPacketType::Refuse);
    W.U8(static_cast<uint8_t>(P.Reason));
    W.Version(P.Version);
    return W.Take();
  }
  std::vector<uint8_t> operator()(const TNetInput &P) const {
    // The entry count goes into one byte, so the limit is checked before writing.
    if (P.Inputs.size() > NetMaxInputsPerPacket) throw std::invalid_argument("too many inputs for one packet");
    TWriter W(TNetPacketType::Input);
    W.U32(P.FirstTick);
    W.U32(P.Received);
    W.U8(static_cast<uint8_t>(P.Inputs.size()));
    for (const TTickInput &I : P.Inputs) {
      // An invalid entry throws, and the half-written writer is discarded with its bytes.
      if (!ValidTickInput(I)) throw std::invalid_argument("steering out of range");
      W.F32(I.X);
      W.F32(I.Y);
      W.U8(I.Flags);
    }
    return W.Take();
  }
  std::vector<uint8_t> operator()(const TNetChecksum &P) const {
    TWriter W(TNetPacketType::Checksum);
    W.U32(P.Tick);
    W.U64(P.Sum);
    return W.Take();
  }
  std::vector<uint8_t> operator()(const TNetPing &P) const {
    TWriter W(TNetPacketType::Ping);
    W.U32(P.Stamp);
    return W.Take();
  }
  std::vector<uint8_t> operator()(const TNetPong &P) const {
    TWriter W(TNetPacketType::Pong);
    W.U32(P.Stamp);
    return W.Take();
  }
  std::vector<uint8_t> operator()(const TNetBye &P) const {
    TWriter W(TNetPacketType::Bye);
    W.U8(static_cast<uint8_t>(P.Reason));
    return W.Take();
  }
};

}  // namespace

bool ValidNetVersion(const std::string &Version) {
  // A version of NetVersionBytes characters or more is refused, so the packet field always keeps a
  // terminating NUL.
  if (Version.empty() || Version.size() >= NetVersionBytes) return false;
  for (char C : Version)
    if (C < 0x20 || C > 0x7E) return false;
  return true;
}

bool ValidTickInput(const TTickInput &Input) {
  // A NaN fails both comparisons; infinities fail the bound.
  const auto Within = [](float V) { return V >= -NetSteeringBound && V <= NetSteeringBound; };
  // Flags may use only the bits in NetInputKnownFlags.
  return Within(Input.X) && Within(Input.Y) && (Input.Flags & ~NetInputKnownFlags) == 0;
}

// std::visit calls the TEncoder overload for the alternative the variant holds.
std::vector<uint8_t> EncodePacket(const TNetPacket &Packet) { return std::visit(TEncoder{}, Packet); }

std::optional<TNetPacket> DecodePacket(std::span<const uint8_t> Bytes) {
  if (Bytes.empty()) return std::nullopt;
  TReader R(Bytes);
  const size_t Size = Bytes.size();
  switch (static_cast<TNetPacketType>(Bytes[0])) {
    case TNetPacketType::Hello: {
      TNetHello P;
      // The exact size is checked before ReadGreeting, because TReader would otherwise read past
      // the end.
      if (Size != NetHelloSize || !ReadGreeting(R, P)) return std::nullopt;
      return P;
    }
    case TNetPacketType::Welcome: {
      TNetWelcome P;
      if (Size != NetWelcomeSize || !ReadGreeting(R, P)) return std::nullopt;
      P.Delay = R.U8();
      P.Seed = R.U32();
      return P;
    }
    case TNetPacketType::Refuse: {
      if (Size != NetRefuseSize) return std::nullopt;
      const uint8_t Reason = R.U8();
      // Any byte from TNetRefusal::Version through TNetRefusal::Malformed inclusive is accepted;
      // anything outside is refused.
      if (Reason < static_cast<uint8_t>(TNetRefusal::Version) || Reason > static_cast<uint8_t>(TNetRefusal::Malformed))
        return std::nullopt;
      auto Version = R.Version();
      if (!Version) return std::nullopt;
      return TNetRefuse{static_cast<TNetRefusal>(Reason), *Version};
    }
    case TNetPacketType::Input: {
      // The header is checked first so its three fields can be read; then the total must match
      // Count exactly, for example header plus 2 entries when Count is 2.
      if (Size < NetInputHeaderSize) return std::nullopt;
      TNetInput P;
      P.FirstTick = R.U32();
      P.Received = R.U32();
      const size_t Count = R.U8();
      if (Count > NetMaxInputsPerPacket || Size != NetInputHeaderSize + Count * NetInputEntrySize) return std::nullopt;
      // The window may not run past the last tick a 32-bit count can name.
      if (Count > 0 && P.FirstTick > UINT32_MAX - (Count - 1)) return std::nullopt;
      P.Inputs.resize(Count);
      for (TTickInput &I : P.Inputs) {
        I.X = R.F32();
        I.Y = R.F32();
        I.Flags = R.U8();
        // One bad entry rejects the whole packet.
        if (!ValidTickInput(I)) return std::nullopt;
      }
      return P;
    }
    case TNetPacketType::Checksum: {
      if (Size != NetChecksumSize) return std::nullopt;
      TNetChecksum P;
      P.Tick = R.U32();
      P.Sum = R.U64();
      return P;
    }
    case TNetPacketType::Ping:
      if (Size != NetPingSize) return std::nullopt;
      // Ping and Pong have the same size and carry only the stamp.
      return TNetPing{R.U32()};
    case TNetPacketType::Pong:
      if (Size != NetPingSize) return std::nullopt;
      return TNetPong{R.U32()};
    case TNetPacketType::Bye: {
      if (Size != NetByeSize) return std::nullopt;
      const uint8_t Reason = R.U8();
      if (Reason < static_cast<uint8_t>(TNetByeReason::Quit) || Reason > static_cast<uint8_t>(TNetByeReason::PoorConnection))
        return std::nullopt;
      return TNetBye{static_cast<TNetByeReason>(Reason)};
    }
  }
  // Reached by a type byte that matches no case.
  return std::nullopt;
}
