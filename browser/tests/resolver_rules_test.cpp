/*
 * Tests hostResolverRules in three ways: the exact text produced for a small list, refusal of
 * entries that are not plain host names, and agreement between the rules and isTracker. The last
 * test reads each rule back with a small wildcard matcher (casa and recusado) that stands for the
 * engine's matching.
 */
#include "kv/browser/resolver_rules.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kv/browser/tracker_policy.hpp"

namespace kv {
namespace {

using TrackerPolicy::hostResolverRules;

TEST(HostResolverRules, EachEntryCoversItselfItsSubdomainsAndTheRootDotForms) {
  const std::array<std::string_view, 2> lista = {"rastreio.example", "px.exemplo.net"};
  EXPECT_EQ(hostResolverRules(lista).value_or("?"),
            "MAP rastreio.example ~NOTFOUND, MAP *.rastreio.example ~NOTFOUND, "
            "MAP rastreio.example. ~NOTFOUND, MAP *.rastreio.example. ~NOTFOUND, "
            "MAP px.exemplo.net ~NOTFOUND, MAP *.px.exemplo.net ~NOTFOUND, "
            "MAP px.exemplo.net. ~NOTFOUND, MAP *.px.exemplo.net. ~NOTFOUND");
  // An empty list yields an empty string with no stray separator.
  EXPECT_EQ(hostResolverRules(std::span<const std::string_view>{}).value_or("?"), "");
  EXPECT_EQ(TrackerPolicy::hostResolverSwitch(),
            "--host-resolver-rules=" + hostResolverRules(TrackerPolicy::blockedSuffixes).value());
}

TEST(HostResolverRules, RefusesEntriesThatWouldChangeTheRulesMeaning) {
  for (const std::string_view ruim : {"", "a.example, MAP * 127.0.0.1", "a example", "*.a.example", "A.example",
                                      ".a.example", "a.example.", "a..example", "a.example:80", "médico.example"}) {
    // Each bad entry follows a good one, so the refusal must happen even after output has begun.
    const std::array<std::string_view, 2> lista = {"bom.example", ruim};
    const auto regras = hostResolverRules(lista);
    ASSERT_FALSE(regras.has_value()) << ruim;
    EXPECT_NE(regras.error().find("not a plain lower-case host name"), std::string::npos) << ruim;
  }
}

// What the engine does with the rules: each "MAP pattern ~NOTFOUND" refuses a
// host the pattern matches, where '*' stands for any run of characters.
bool casa(std::string_view padrao, std::string_view host) {
  // A '*' tries every split of the host, the empty one included; e.g. "*.d" against "a.d" lets the
  // star take "a", and ".d" then matches the rest.
  if (padrao.empty()) return host.empty();
  if (padrao.front() == '*') {
    for (std::size_t i = 0; i <= host.size(); ++i) {
      if (casa(padrao.substr(1), host.substr(i))) return true;
    }
    return false;
  }
  return !host.empty() && padrao.front() == host.front() && casa(padrao.substr(1), host.substr(1));
}

bool recusado(const std::string& regras, std::string_view host) {
  std::size_t inicio = 0;
  while (inicio < regras.size()) {
    std::size_t fim = regras.find(", ", inicio);
    if (fim == std::string::npos) fim = regras.size();
    const std::string_view regra = std::string_view(regras).substr(inicio, fim - inicio);
    // Cuts "MAP " (4 characters) and " ~NOTFOUND" from each rule, e.g. "MAP *.x ~NOTFOUND" leaves
    // "*.x".
    const std::string_view corpo = regra.substr(4, regra.size() - 4 - std::string_view(" ~NOTFOUND").size());
    if (casa(corpo, host)) return true;
    // Steps past the two-character ", " separator to the next rule.
    inicio = fim + 2;
  }
  return false;
}

TEST(HostResolverRules, RefuseExactlyTheHostsThePolicyBlocks) {
  const std::string regras = hostResolverRules(TrackerPolicy::blockedSuffixes).value();
  for (const std::string_view entrada : TrackerPolicy::blockedSuffixes) {
    EXPECT_TRUE(recusado(regras, entrada)) << entrada;
    // A subdomain two labels deep written with a root dot must also be refused.
    EXPECT_TRUE(recusado(regras, "a.b." + std::string(entrada) + ".")) << entrada;
  }
  for (const std::string_view host :
       {"stats.doubleclick.net", "www.googletagmanager.com", "connect.facebook.net", "static.hotjar.com",
        "notdoubleclick.net", "facebook.net", "www.facebook.net", "doubleclick.net.example", "hotjar.co",
        "pubmed.ncbi.nlm.nih.gov", "127.0.0.1", "localhost"}) {
    // Rules and policy must agree both ways: "connect.facebook.net" is refused by both,
    // "facebook.net" and "localhost" by neither.
    EXPECT_EQ(recusado(regras, host), TrackerPolicy::isTracker(host)) << host;
  }
}

}  // namespace
}  // namespace kv
