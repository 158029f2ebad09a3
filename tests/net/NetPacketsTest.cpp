// The packet codec: every packet survives encoding and decoding with its exact size and
// byte layout; every damaged or out-of-range packet decodes to nothing; what would not
// decode is refused on the way out too. The delay formula's table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "net/NetPackets.h"
#include "net/NetSession.h"

namespace {

// Each value is cut to its low byte, so expected layouts can mix numbers and characters as plain
// ints.
std::vector<uint8_t> Bytes(std::initializer_list<int> List) {
  std::vector<uint8_t> B;
  for (int V : List) B.push_back(static_cast<uint8_t>(V));
  return B;
}

// One input of each sort: the first entry serves and steers at 0.015f, which is accepted while
// 0.0151f below is refused; the second carries a Y of -0.0f for the sign check; the third has
// small ordinary values.
TNetInput SomeInput() {
  return {1000, 990, {{0.015f, -0.015f, NetInputServe}, {0, -0.0f, 0}, {0.001f, 0.0075f, 0}}};
}

TEST(NetPackets, EveryPacketComesBackWhole) {
  const struct {
    TNetPacket Packet;
    // The exact encoded length each packet must have; the 32-input case fills NetMaxPacketSize,
    // and its window UINT32_MAX - 31 plus 31 further ticks ends on UINT32_MAX exactly.
    size_t Size;
  } Cases[] = {
      {TNetHello{NetProtocolVersion, "1.0.1", 7}, NetHelloSize},
      {TNetHello{999, "abcdefghijklmno", 99}, NetHelloSize},  // 15 characters, the most
      {TNetWelcome{NetProtocolVersion, "1.0.1", 1, 17, 0xDEADBEEF}, NetWelcomeSize},
      {TNetRefuse{TNetRefusal::Version, "2.0 beta"}, NetRefuseSize},
      {TNetRefuse{TNetRefusal::Busy, "1"}, NetRefuseSize},
      {TNetRefuse{TNetRefusal::Malformed, "~ !"}, NetRefuseSize},
      {SomeInput(), NetInputHeaderSize + 3 * NetInputEntrySize},
      {TNetInput{5, 0, {}}, NetInputHeaderSize},  // an acknowledgement only
      {TNetInput{UINT32_MAX - 31, UINT32_MAX, std::vector<TTickInput>(32)}, NetMaxPacketSize},
      {TNetChecksum{6000, 0x0123456789ABCDEFull}, NetChecksumSize},
      {TNetPing{0xFFFFFFFFu}, NetPingSize},
      {TNetPong{42}, NetPingSize},
      {TNetBye{TNetByeReason::Quit}, NetByeSize},
      {TNetBye{TNetByeReason::OutOfStep}, NetByeSize},
      {TNetBye{TNetByeReason::PoorConnection}, NetByeSize},
  };
  for (const auto &Case : Cases) {
    // Labels the case by its variant index counted from one, since the packets themselves have no
    // readable name.
    SCOPED_TRACE("type " + std::to_string(Case.Packet.index() + 1));
    const std::vector<uint8_t> Encoded = EncodePacket(Case.Packet);
    EXPECT_EQ(Encoded.size(), Case.Size);
    const auto Decoded = DecodePacket(Encoded);
    ASSERT_TRUE(Decoded.has_value());
    // Float comparison takes -0.0f and 0.0f as equal, so this would pass even if the sign were
    // lost; hence the separate sign-bit check.
    EXPECT_TRUE(*Decoded == Case.Packet);
    // -0 stays -0: the worlds see exactly the bits that were sent.
    if (const auto *In = std::get_if<TNetInput>(&*Decoded); In && In->Inputs.size() == 3) {
      EXPECT_TRUE(std::signbit(In->Inputs[1].Y));
    }
  }
}

// Checksum layout: a type byte of 5, the tick as four little-endian bytes, then the eight-byte
// sum, 13 bytes in all.
TEST(NetPackets, FieldsAreLittleEndianInTheirPlaces) {
  EXPECT_EQ(EncodePacket(TNetChecksum{0x01020304, 0x1112131415161718ull}),
            Bytes({5, 4, 3, 2, 1, 0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11}));
  // Hello layout: type 1, four magic bytes, the protocol number little-endian at 5, a 16-byte
  // zero-padded version text from 7 and the level at 23; an input is type, two uint32s, a one-byte
  // count, then per entry X and Y floats and a flag byte.
  EXPECT_EQ(EncodePacket(TNetHello{0x0102, "1.0", 9}),
            Bytes({1, 'K', '3', 'D', 'N', 2, 1, '1', '.', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}));
  // 0.015f is 0x3C75C28F.
  EXPECT_EQ(EncodePacket(TNetInput{0x0A0B0C0D, 7, {{0.015f, 0, 1}}}),
            Bytes({4, 0x0D, 0x0C, 0x0B, 0x0A, 7, 0, 0, 0, 1, 0x8F, 0xC2, 0x75, 0x3C, 0, 0, 0, 0, 1}));
}

// A valid packet with one thing wrong, for each check the decoder makes.
TEST(NetPackets, DamagedPacketsDecodeToNothing) {
  // Valid encodings the cases below damage one byte or length at a time, so each case fails
  // exactly one check.
  const auto Hello = EncodePacket(TNetHello{NetProtocolVersion, "1.0.1", 5});
  const auto Welcome = EncodePacket(TNetWelcome{NetProtocolVersion, "1.0.1", 5, 3, 1});
  const auto Refuse = EncodePacket(TNetRefuse{TNetRefusal::Busy, "1.0.1"});
  const auto Input = EncodePacket(SomeInput());
  const auto Checksum = EncodePacket(TNetChecksum{100, 1});
  const auto Ping = EncodePacket(TNetPing{1});
  const auto Bye = EncodePacket(TNetBye{TNetByeReason::Quit});
  // Takes its own copy and overwrites in place without growing it; to lengthen a packet, Cut it
  // larger first, which pads with zeros.
  const auto Patched = [](std::vector<uint8_t> B, size_t At, std::initializer_list<int> New) {
    for (int V : New) B[At++] = static_cast<uint8_t>(V);
    return B;
  };
  const auto FloatAt = [](std::vector<uint8_t> B, size_t At, float F) {
    std::memcpy(&B[At], &F, 4);  // little-endian machine
    return B;
  };
  const auto Cut = [](std::vector<uint8_t> B, size_t Size) {
    B.resize(Size);
    return B;
  };
  // Offsets into the first input entry: X at the header's end, Y 4 bytes on, its flag byte after
  // both floats; adding NetInputEntrySize reaches the second entry.
  const size_t X0 = NetInputHeaderSize, Flags0 = NetInputHeaderSize + 8;
  // Most entries are explained by their label; a few keep every other field valid so the one fault
  // is the only cause, as the 33-input case, which is grown with zero entries so only the count is
  // out of range.
  const struct {
    const char *What;
    std::vector<uint8_t> Bytes;
  } Cases[] = {
      {"empty", {}},
      {"unknown type 0", Patched(Ping, 0, {0})},
      {"unknown type 9", Patched(Ping, 0, {9})},
      {"unknown type 255", Patched(Ping, 0, {255})},
      {"hello a byte short", Cut(Hello, NetHelloSize - 1)},
      {"hello a byte long", Patched(Cut(Hello, NetHelloSize + 1), NetHelloSize, {0})},
      {"hello without magic", Patched(Hello, 1, {'K', '3', 'D', 'M'})},
      {"hello, version with a control character", Patched(Hello, 8, {'\n'})},
      {"hello, version with a byte after its end", Patched(Hello, 13, {'x'})},
      {"hello, version of 16 characters", Patched(Hello, 7, {'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a'})},
      {"hello, empty version", Patched(Hello, 7, {0, 0, 0, 0, 0})},
      {"hello, version with a high byte", Patched(Hello, 7, {0xE9})},
      {"hello, level 0", Patched(Hello, 23, {0})},
      {"hello, level 100", Patched(Hello, 23, {100})},
      {"welcome a byte short", Cut(Welcome, NetWelcomeSize - 1)},
      {"welcome, level 200", Patched(Welcome, 23, {200})},
      {"welcome without magic", Patched(Welcome, 4, {0})},
      {"refuse, reason 0", Patched(Refuse, 1, {0})},
      {"refuse, reason 4", Patched(Refuse, 1, {4})},
      {"refuse, version DEL", Patched(Refuse, 2, {0x7F})},
      {"input, count beyond its bytes", Patched(Input, 9, {4})},
      {"input, count short of its bytes", Patched(Input, 9, {2})},
      {"input, 33 inputs", Patched(Cut(Input, NetInputHeaderSize + 33 * NetInputEntrySize), 9, {33})},
      {"input, header cut", Cut(Input, NetInputHeaderSize - 1)},
      {"input, NaN", FloatAt(Input, X0, std::numeric_limits<float>::quiet_NaN())},
      {"input, signalling NaN", FloatAt(Input, X0 + 4, std::numeric_limits<float>::signaling_NaN())},
      {"input, infinity", FloatAt(Input, X0, std::numeric_limits<float>::infinity())},
      {"input, minus infinity", FloatAt(Input, X0 + 4, -std::numeric_limits<float>::infinity())},
      {"input, beyond the paddle's speed", FloatAt(Input, X0, 0.0151f)},
      {"input, far beyond it", FloatAt(Input, X0 + 4, -1e30f)},
      {"input, unknown flag", Patched(Input, Flags0, {0x03})},
      {"input, high flag", Patched(Input, Flags0 + NetInputEntrySize, {0x80})},
      {"input, window past the last tick", Patched(Input, 1, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"checksum a byte short", Cut(Checksum, NetChecksumSize - 1)},
      {"ping a byte long", Patched(Cut(Ping, NetPingSize + 1), NetPingSize, {0})},
      {"pong a byte short", Cut(EncodePacket(TNetPong{1}), NetPingSize - 1)},
      {"bye, reason 0", Patched(Bye, 1, {0})},
      {"bye, reason 4", Patched(Bye, 1, {4})},
      {"bye with a tail", Patched(Cut(Bye, 3), 2, {1})},
  };
  // The decoder must return an empty optional, not throw: an exception here fails the test as
  // well.
  for (const auto &Case : Cases) EXPECT_FALSE(DecodePacket(Case.Bytes).has_value()) << Case.What;
}

// Each packet breaks one rule the decoder enforces (empty or 16-character version, control
// character, level out of range, an embedded NUL kept by the explicit length of 3, 33 inputs, NaN,
// 0.02 beyond the steering bound, unknown flag 4), and encoding must throw rather than send it.
TEST(NetPackets, WhatWouldNotDecodeIsNotSent) {
  const TNetPacket Cases[] = {
      TNetHello{1, "", 1},
      TNetHello{1, "sixteen chars ok", 1},
      TNetHello{1, "tab\there", 1},
      TNetHello{1, "1.0", 0},
      TNetWelcome{1, "1.0", 100, 3, 0},
      TNetRefuse{TNetRefusal::Busy, std::string("a\0b", 3)},
      TNetInput{0, 0, std::vector<TTickInput>(33)},
      TNetInput{0, 0, {{std::nanf(""), 0, 0}}},
      TNetInput{0, 0, {{0, 0.02f, 0}}},
      TNetInput{0, 0, {{0, 0, 4}}},
  };
  for (const TNetPacket &Packet : Cases) EXPECT_THROW(EncodePacket(Packet), std::invalid_argument);
}

// The rows fit two ticks plus half the round trip in 10 ms ticks rounded up, capped at 25: 21 ms
// halves to 10.5 ms, which rounds up to 2 ticks, 4 in all; 441 ms gives 23 + 2 = 25, and any
// larger round trip up to UINT32_MAX stays at 25.
TEST(NetPackets, DelayFollowsHalfTheRoundTripWithinBounds) {
  const struct {
    uint32_t RoundTrip;
    int Delay;
  } Cases[] = {{0, 2}, {1, 3}, {20, 3}, {21, 4}, {100, 7}, {300, 17}, {440, 24}, {441, 25}, {10000, 25}, {UINT32_MAX, 25}};
  for (const auto &Case : Cases) EXPECT_EQ(InputDelayForRoundTrip(Case.RoundTrip), Case.Delay) << Case.RoundTrip;
}

}  // namespace
