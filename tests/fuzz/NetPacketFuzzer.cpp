// Arbitrary bytes as a network packet: the decoder either refuses them or returns a packet
// that passes the encoder's own checks and encodes back to exactly the same bytes (one
// form per packet, so nothing a peer sends can mean two things).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "net/NetPackets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  const std::span<const uint8_t> Bytes(Data, Size);
  const std::optional<TNetPacket> Packet = DecodePacket(Bytes);
  if (!Packet) return 0;
  if (Size > NetMaxPacketSize) std::abort();
  if (const auto *Input = std::get_if<TNetInput>(&*Packet))
    for (const TTickInput &I : Input->Inputs)
      if (!ValidTickInput(I)) std::abort();
  const std::vector<uint8_t> Again = EncodePacket(*Packet);  // throws (and fails) if it would not decode
  if (Again.size() != Size || !std::equal(Again.begin(), Again.end(), Bytes.begin())) std::abort();
  return 0;
}
