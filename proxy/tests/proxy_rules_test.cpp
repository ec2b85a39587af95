/*
 * Tests the proxy's address rules and how it reads the user's proxy setting. localRangeOf names
 * the local range an address literal falls in, gives nullopt for a public address and a separate
 * id for text that is not a full address. isLoopbackLiteral accepts only exact loopback spellings.
 * parseProxySetting yields an optional upstream Endpoint, or an error for settings it cannot
 * speak, and describe prints an Endpoint.
 */
#include <gtest/gtest.h>

#include "kv/proxy/filtering_proxy.hpp"
#include "kv/proxy/local_addresses.hpp"

namespace kv::proxy {
namespace {

TEST(LocalAddresses, EachRangeHasAnAddressInsideAndOneJustOutside) {
  struct Case {
    std::string_view id;
    std::string_view inside;
    std::string_view outside;
  };
  const Case cases[] = {
      {"ipv4-este-host", "0.1.2.3", "1.0.0.1"},
      {"ipv4-loopback", "127.255.0.9", "128.0.0.1"},
      {"ipv4-privado-10", "10.200.1.1", "11.0.0.1"},
      {"ipv4-privado-172", "172.31.255.255", "172.32.0.1"},
      {"ipv4-privado-192", "192.168.0.1", "192.169.0.1"},
      {"ipv4-link-local", "169.254.169.254", "169.253.1.1"},
      {"ipv4-cgnat", "100.127.0.1", "100.128.0.1"},
      {"ipv4-multicast", "239.1.1.1", "223.255.255.255"},
      {"ipv4-reservado", "255.255.255.255", "223.1.1.1"},
      {"ipv6-loopback", "::1", "::1:0:0:1"},
      {"ipv6-compativel-ipv4", "::", "1::"},
      {"ipv6-link-local", "fe80::1", "fec0::1:0:0:0:0"},
      {"ipv6-site-local", "fec0::1", "ff00::"},
      {"ipv6-local-unico", "fd12:3456::1", "fe00::1"},
      {"ipv6-multicast", "ff02::1", "2001:db8::1"},
  };
  // Ties the table to localRanges, so a range added without a case fails here.
  ASSERT_EQ(std::size(cases), localRanges.size()) << "every range needs its case";
  for (const Case& c : cases) {
    EXPECT_EQ(localRangeOf(c.inside), std::optional(c.id)) << c.inside;
    const auto outside = localRangeOf(c.outside);
    EXPECT_TRUE(!outside || *outside != c.id) << c.outside;
  }
}

TEST(LocalAddresses, AddressesThatCarryAnIpv4OneAreJudgedByIt) {
  EXPECT_EQ(localRangeOf("::ffff:127.0.0.1"), std::optional<std::string_view>("ipv4-loopback"));
  EXPECT_EQ(localRangeOf("[::ffff:10.0.0.1]"), std::optional<std::string_view>("ipv4-privado-10"));
  EXPECT_EQ(localRangeOf("64:ff9b::c0a8:101"), std::optional<std::string_view>("ipv4-privado-192"));
  EXPECT_EQ(localRangeOf("2002:a9fe:a9fe::1"), std::optional<std::string_view>("ipv4-link-local"));
  EXPECT_EQ(localRangeOf("64:ff9b::808:808"), std::nullopt);
  EXPECT_EQ(localRangeOf("::ffff:8.8.8.8"), std::nullopt);
}

TEST(LocalAddresses, PublicAddressesAndNonAddresses) {
  EXPECT_EQ(localRangeOf("8.8.8.8"), std::nullopt);
  EXPECT_EQ(localRangeOf("2606:4700::1111"), std::nullopt);
  EXPECT_EQ(localRangeOf("exemplo.test"), std::optional<std::string_view>("nao-e-endereco"));
  // Shortened IPv4 forms are not parsed as addresses.
  EXPECT_EQ(localRangeOf("127.1"), std::optional<std::string_view>("nao-e-endereco"));
}

TEST(LocalAddresses, LoopbackLiterals) {
  for (const char* yes : {"127.0.0.1", "127.9.8.7", "::1", "[::1]", "localhost", "LocalHost"}) {
    EXPECT_TRUE(isLoopbackLiteral(yes)) << yes;
  }
  // Only exact loopback spellings count: the integer form, the IPv4-mapped form (which
  // localRangeOf still calls loopback) and a longer host name do not.
  for (const char* no : {"127.1", "2130706433", "::ffff:127.0.0.1", "localhost.exemplo.test", "10.0.0.1", "::"}) {
    EXPECT_FALSE(isLoopbackLiteral(no)) << no;
  }
}

TEST(ProxySetting, ReadsTheUsersProxyAsAnUpstream) {
  struct Case {
    std::string_view setting;
    std::optional<Endpoint> upstream;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"direct://", std::nullopt},
      {"proxy.corp:3128", Endpoint{"proxy.corp", 3128}},
      {"http://Proxy.Corp:8080/", Endpoint{"proxy.corp", 8080}},
      {"http://10.1.1.1", Endpoint{"10.1.1.1", 80}},
      {"http://[::1]:3128", Endpoint{"::1", 3128}},
      {" http=a.corp:1;https=b.corp:2 ", Endpoint{"b.corp", 2}},
      {"http=a.corp:1;ftp=c:3", Endpoint{"a.corp", 1}},
  };
  for (const Case& c : cases) {
    const auto parsed = parseProxySetting(c.setting);
    // An empty or direct setting is a success with no upstream, not an error.
    ASSERT_TRUE(parsed) << c.setting;
    EXPECT_EQ(*parsed, c.upstream) << c.setting;
  }
}

TEST(ProxySetting, SettingsItCannotSpeakAreErrors) {
  // SOCKS, HTTPS proxies, credentials, a non-numeric port, an empty host and a lone socks entry
  // are all refused.
  for (const char* setting : {"socks5://127.0.0.1:9050", "https://proxy.corp:443", "http://u:s@proxy.corp:3128",
                              "proxy.corp:porta", "http://:3128", "socks=a:1"}) {
    const auto parsed = parseProxySetting(setting);
    ASSERT_FALSE(parsed) << setting;
    EXPECT_TRUE(parsed.error().message.starts_with("O proxy configurado (")) << parsed.error().message;
  }
}

TEST(ProxySetting, DescribeBracketsIpv6) {
  EXPECT_EQ(describe({"api.exemplo.test", 443}), "api.exemplo.test:443");
  // IPv6 hosts are bracketed so the port's colon stays unambiguous.
  EXPECT_EQ(describe({"::1", 8789}), "[::1]:8789");
}

}  // namespace
}  // namespace kv::proxy
