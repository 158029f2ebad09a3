// What a player types to host or join a match over the network: "--host [PORT]" and
// "--join ADDRESS[:PORT]". Pure text checks, no name lookup and no network.
//
// ADDRESS is an IPv4 address (192.168.1.20), an IPv6 address in brackets ([fe80::1],
// [::1]:27183; without a port the brackets may be left out), or a host name (letters,
// digits, hyphens and dots, as DNS allows). Addresses that reach no single machine
// (0.0.0.0, ::, broadcast and multicast) are refused: a match never searches the network.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sim/Exceptions.h"

// The port a host listens on when none is given (UDP).
inline constexpr uint16_t NetDefaultPort = 27183;

// A command-line address that is not one.
class ENetAddressError : public Exception {
 public:
  explicit ENetAddressError(const std::string &Message) : Exception(Message) {}
};

enum class TNetAddressKind { IPv4, IPv6, Name };

struct TNetEndpoint {
  TNetAddressKind Kind = TNetAddressKind::Name;
  std::string Host;  // without brackets
  uint16_t Port = NetDefaultPort;
  bool operator==(const TNetEndpoint &) const = default;
};

// The port after --host: empty for NetDefaultPort, else decimal 1..65535.
// Raises ENetAddressError ("Not a port number: 0").
uint16_t ParseHostPort(std::string_view Text);
// The address after --join. Raises ENetAddressError ("Not an address: ...").
TNetEndpoint ParseJoinAddress(std::string_view Text);
// "ADDRESS:PORT" as it would be typed, IPv6 in brackets.
std::string FormatEndpoint(const TNetEndpoint &Endpoint);
