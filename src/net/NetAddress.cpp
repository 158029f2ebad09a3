/*
 * Turns the text after --host and --join into a port or an endpoint, throwing ENetAddressError
 * with the offending text echoed back. ParseJoinAddress first splits off a port (after a closing
 * bracket, or at a single colon), then tries the host as IPv6, then as IPv4, then as a DNS name,
 * in that order. Because IPv4 is tried before names, a dotted-digit string never becomes a name.
 * FormatEndpoint reverses the split, putting IPv6 hosts back in brackets.
 */
#include "net/NetAddress.h"

#include <arpa/inet.h>

#include <cctype>

namespace {

std::string Quoted(std::string_view Text) {
  // Only printable characters are echoed back; anything else shows as '?'.
  std::string Shown;
  // The echo is cut to 80 characters, and every byte outside printable ASCII (UTF-8 bytes
  // included) becomes '?'.
  for (char C : Text.substr(0, 80)) Shown.push_back(C >= 0x20 && C <= 0x7E ? C : '?');
  return Shown;
}

bool ParsePort(std::string_view Text, uint16_t &Port) {
  // Five digits at most keeps Value under 100000, so the accumulation cannot overflow; "+80" fails
  // on the '+', while "080" is read as 80.
  if (Text.empty() || Text.size() > 5) return false;
  uint32_t Value = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return false;
    Value = Value * 10 + static_cast<uint32_t>(C - '0');
  }
  // "0" and "00000" fail here, and so does "65536".
  if (Value < 1 || Value > 65535) return false;
  Port = static_cast<uint16_t>(Value);
  return true;
}

// A DNS name: labels of 1..63 letters, digits and inner hyphens, 253 characters at most,
// one trailing dot allowed; not all digits and dots (that would be a broken IPv4 address).
bool ValidName(std::string_view Name) {
  // Only one trailing dot is removed: "a.." becomes "a.", whose empty last label then fails.
  if (!Name.empty() && Name.back() == '.') Name.remove_suffix(1);
  if (Name.empty() || Name.size() > 253) return false;
  bool AllNumeric = true;
  size_t Start = 0;
  // Start ends at Name.size() + 1 after the last label; an inner empty label, as in "a..b", fails
  // the check below.
  while (Start <= Name.size()) {
    size_t End = Name.find('.', Start);
    if (End == std::string_view::npos) End = Name.size();
    const std::string_view Label = Name.substr(Start, End - Start);
    if (Label.empty() || Label.size() > 63 || Label.front() == '-' || Label.back() == '-') return false;
    for (char C : Label) {
      const auto U = static_cast<unsigned char>(C);
      if (!std::isalnum(U) && C != '-') return false;
      if (!std::isdigit(U)) AllNumeric = false;
    }
    Start = End + 1;
  }
  return !AllNumeric;
}

// Addresses of one machine only: not unspecified, broadcast or multicast.
bool UnicastV4(const std::string &Host) {
  in_addr A{};
  if (inet_pton(AF_INET, Host.c_str(), &A) != 1) return false;
  const uint32_t H = ntohl(A.s_addr);
  return H != 0 && H != 0xFFFFFFFFu && (H >> 28) != 0xE;
}

bool UnicastV6(const std::string &Host, bool &Parsed) {
  in6_addr A{};
  // Parsed lets the caller tell text that is not IPv6 apart from an IPv6 address that is refused.
  Parsed = inet_pton(AF_INET6, Host.c_str(), &A) == 1;
  if (!Parsed) return false;
  return !IN6_IS_ADDR_UNSPECIFIED(&A) && !IN6_IS_ADDR_MULTICAST(&A);
}

}  // namespace

uint16_t ParseHostPort(std::string_view Text) {
  // An empty argument means the default port and is not an error.
  if (Text.empty()) return NetDefaultPort;
  uint16_t Port = 0;
  if (!ParsePort(Text, Port)) throw ENetAddressError("Not a port number: " + Quoted(Text) + " (1 to 65535)");
  return Port;
}

TNetEndpoint ParseJoinAddress(std::string_view Text) {
  const auto Fail = [&](const char *Why) {
    return ENetAddressError(std::string("Not an address: ") + Quoted(Text) + Why);
  };
  TNetEndpoint E;
  std::string_view HostPart = Text, PortPart;
  bool HasPort = false, Bracketed = false;
  // "[::1]:27183" gives host "::1" and port "27183"; "[::1]x" fails, and "[::1]:" fails later on
  // its empty port.
  if (!Text.empty() && Text.front() == '[') {
    const size_t Close = Text.find(']');
    if (Close == std::string_view::npos) throw Fail(" (no closing bracket)");
    HostPart = Text.substr(1, Close - 1);
    const std::string_view Rest = Text.substr(Close + 1);
    if (!Rest.empty()) {
      if (Rest.front() != ':') throw Fail("");
      PortPart = Rest.substr(1);
      HasPort = true;
    }
    Bracketed = true;
  } else if (const size_t Colon = Text.find(':'); Colon != std::string_view::npos) {
    // One colon separates a port; more make a bare IPv6 address without one.
    if (Text.find(':', Colon + 1) == std::string_view::npos) {
      // "host:27183" splits here; "fe80::1" has a second colon, so it stays whole and keeps
      // NetDefaultPort.
      HostPart = Text.substr(0, Colon);
      PortPart = Text.substr(Colon + 1);
      HasPort = true;
    }
  }
  // The port is checked before the host, so a bad port is reported even when the host is also bad.
  if (HasPort && !ParsePort(PortPart, E.Port)) throw Fail(" (the port must be 1 to 65535)");
  E.Host = std::string(HostPart);
  // Catches ":80" and "[]".
  if (E.Host.empty()) throw Fail("");

  bool IsV6 = false;
  const bool V6Unicast = UnicastV6(E.Host, IsV6);
  if (IsV6) {
    if (!V6Unicast) throw Fail(" (not the address of one machine)");
    E.Kind = TNetAddressKind::IPv6;
    return E;
  }
  if (Bracketed) throw Fail(" (brackets hold an IPv6 address)");
  in_addr Any{};
  if (inet_pton(AF_INET, E.Host.c_str(), &Any) == 1) {
    if (!UnicastV4(E.Host)) throw Fail(" (not the address of one machine)");
    E.Kind = TNetAddressKind::IPv4;
    return E;
  }
  if (!ValidName(E.Host)) throw Fail("");
  E.Kind = TNetAddressKind::Name;
  return E;
}

std::string FormatEndpoint(const TNetEndpoint &Endpoint) {
  // {IPv6, "::1", 27183} gives "[::1]:27183", which ParseJoinAddress reads back to the same
  // endpoint.
  const std::string Host = Endpoint.Kind == TNetAddressKind::IPv6 ? "[" + Endpoint.Host + "]" : Endpoint.Host;
  return Host + ":" + std::to_string(Endpoint.Port);
}
