// What players type after --host and --join: a table of what is taken and what is refused.
#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>

#include <vector>

#include "net/NetAddress.h"
#include "net/NetTransport.h"

namespace {

TEST(NetAddress, HostPorts) {
  // An empty text means the default port. Otherwise only plain decimal digits from 1 to 65535 are
  // taken, leading zeros allowed; signs, spaces, hex and 0 raise ENetAddressError.
  EXPECT_EQ(ParseHostPort(""), NetDefaultPort);
  EXPECT_EQ(ParseHostPort("1"), 1);
  EXPECT_EQ(ParseHostPort("27183"), 27183);
  EXPECT_EQ(ParseHostPort("65535"), 65535);
  EXPECT_EQ(ParseHostPort("00080"), 80);
  for (const char *Bad : {"0", "65536", "99999", "123456", "-1", "+5", " 80", "80 ", "8o", "0x50", "port"})
    EXPECT_THROW(ParseHostPort(Bad), ENetAddressError) << Bad;
  try {
    ParseHostPort("0");
  } catch (const ENetAddressError &E) {
    // The message quotes the text and the allowed range.
    EXPECT_EQ(E.Message(), "Not a port number: 0 (1 to 65535)");
  }
}

TEST(NetAddress, JoinAddresses) {
  using K = TNetAddressKind;
  const struct {
    const char *Text;
    TNetEndpoint Expected;
  } Cases[] = {
      {"127.0.0.1", {K::IPv4, "127.0.0.1", NetDefaultPort}},
      {"127.0.0.1:4000", {K::IPv4, "127.0.0.1", 4000}},
      {"192.168.1.20:65535", {K::IPv4, "192.168.1.20", 65535}},
      {"::1", {K::IPv6, "::1", NetDefaultPort}},
      {"[::1]", {K::IPv6, "::1", NetDefaultPort}},
      {"[::1]:4000", {K::IPv6, "::1", 4000}},
      {"fe80::1:2", {K::IPv6, "fe80::1:2", NetDefaultPort}},  // bare: the last group is no port
      {"[2001:db8::7]:1", {K::IPv6, "2001:db8::7", 1}},
      {"[::ffff:192.0.2.1]:9", {K::IPv6, "::ffff:192.0.2.1", 9}},
      {"localhost", {K::Name, "localhost", NetDefaultPort}},
      {"game-box.example.org:5000", {K::Name, "game-box.example.org", 5000}},
      {"example.org.", {K::Name, "example.org.", NetDefaultPort}},
      {"a1", {K::Name, "a1", NetDefaultPort}},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(ParseJoinAddress(Case.Text), Case.Expected);
  }
}

TEST(NetAddress, JoinRefusesWhatIsNoSingleMachine) {
  // Refused are the wildcard, broadcast and multicast addresses of both families, malformed
  // brackets and ports, bracketed IPv4, and names with invalid characters or a hyphen at the start
  // or end of a label.
  for (const char *Bad : {"", ":4000", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:x", "[::1", "[::1]4000",
                          "[::1]:", "[127.0.0.1]", "[]", "[::1]:4000:1", "0.0.0.0", "255.255.255.255", "224.0.0.1",
                          "239.1.2.3:80", "::", "[::]:80", "ff02::1", "1.2.3", "1.2.3.4.5", "256.1.1.1", "-bad.org",
                          "bad-.org", "a..b", "under_score", "space d", "semi;colon", "$(reboot)", "a/b", "host:port",
                          "x:1:2:3"})
    EXPECT_THROW(ParseJoinAddress(Bad), ENetAddressError) << Bad;
  const std::string Long(254, 'a');
  // A 254-character name is refused. A 64-character label is too long, while 63 is taken.
  EXPECT_THROW(ParseJoinAddress(Long), ENetAddressError);
  EXPECT_THROW(ParseJoinAddress(std::string(64, 'a') + ".org"), ENetAddressError);
  EXPECT_NO_THROW(ParseJoinAddress(std::string(63, 'a') + ".org"));
  try {
    ParseJoinAddress("bad\x01host");
  } catch (const ENetAddressError &E) {
    // A control character in the refused text is shown as '?' in the message.
    EXPECT_EQ(E.Message(), "Not an address: bad?host");
  }
}

TEST(NetAddress, EndpointsPrintAsTyped) {
  // IPv6 prints inside brackets so that its port can follow, and a port left to the default is
  // still printed (27183).
  EXPECT_EQ(FormatEndpoint(ParseJoinAddress("::1")), "[::1]:27183");
  EXPECT_EQ(FormatEndpoint(ParseJoinAddress("10.0.0.2:80")), "10.0.0.2:80");
  EXPECT_EQ(FormatEndpoint(ParseJoinAddress("localhost")), "localhost:27183");
}

TEST(NetAddress, ALinkLocalAddressCannotBeJoinedWithoutItsInterface) {
  try {
    // Parsing accepts the link-local address; Connect then refuses it with ENetError.
    TEnetTransport::Connect(ParseJoinAddress("[fe80::1]:4000"));
    ADD_FAILURE() << "joined";
  } catch (const ENetError &E) {
    EXPECT_EQ(E.Message(), "Cannot join [fe80::1]:4000: a link-local address (fe80::) needs its network interface");
  }
}

TEST(NetAddress, ANameWithBothAddressesIsJoinedByItsIPv4One) {
  // A lookup's answers as getaddrinfo lists them.
  sockaddr_in V4{};
  V4.sin_family = AF_INET;
  sockaddr_in6 V6{};
  V6.sin6_family = AF_INET6;
  // Builds an addrinfo whose family is read from the sockaddr it points at; the same entries are
  // reused by several cases below.
  const auto Entry = [](auto &Address) {
    addrinfo A{};
    A.ai_family = reinterpret_cast<const sockaddr &>(Address).sa_family;
    A.ai_addr = reinterpret_cast<sockaddr *>(&Address);
    A.ai_addrlen = sizeof Address;
    return A;
  };
  addrinfo Four = Entry(V4), Six = Entry(V6), OtherSix = Entry(V6), Unix{};
  Unix.ai_family = AF_UNIX;
  const struct {
    const char *Name;
    std::vector<addrinfo *> List;
    const addrinfo *Expected;
  } Cases[] = {
      {"IPv6 first, then IPv4", {&Six, &Four}, &Four},
      {"IPv4 only", {&Four}, &Four},
      {"IPv6 only", {&Six, &OtherSix}, &Six},
      {"something else, then IPv6", {&Unix, &Six}, &Six},
      {"nothing usable", {&Unix}, nullptr},
      {"nothing", {}, nullptr},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The entries are shared between cases, so ai_next is relinked for each list, with the last
    // entry ending it.
    for (size_t i = 0; i < Case.List.size(); ++i) Case.List[i]->ai_next = i + 1 < Case.List.size() ? Case.List[i + 1] : nullptr;
    // The first IPv4 entry wins wherever it sits; failing that, the first IPv6 entry. Other
    // families are skipped, and null comes back when neither is present or the list is empty.
    EXPECT_EQ(PreferredAddress(Case.List.empty() ? nullptr : Case.List.front()), Case.Expected);
  }
}

}  // namespace
