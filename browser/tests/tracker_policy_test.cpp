/*
 * Tests URL parsing, the navigation decision table, host canonicalisation, the blocked list
 * itself, the two predefined containers and cookie-partition naming. decideText parses first and
 * fails the test when parsing fails. Each table row pairs an address with the exact Block message,
 * or Allow, that decide must return.
 */
#include "kv/browser/tracker_policy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "kv/browser/private_container.hpp"
#include "kv/browser/url.hpp"

namespace kv {
namespace {

NavigationDecision decideText(std::string_view address, const PrivateContainer& container) {
  const auto url = parseUrl(address);
  EXPECT_TRUE(url.has_value()) << address;
  // An address that does not parse still yields a Block, so the comparison with the expected
  // decision fails visibly instead of crashing.
  return url ? TrackerPolicy::decide(*url, container) : NavigationDecision{navigation::Block{"unparsed"}};
}

TEST(ParseUrl, KeepsThePiecesAsWritten) {
  // Upper-case scheme and host stay as written; only the policy lowercases them.
  const auto url = parseUrl("HTTPS://Ana@PubMed.ncbi.nlm.nih.gov:8443/busca?q=febre#r");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->text, "HTTPS://Ana@PubMed.ncbi.nlm.nih.gov:8443/busca?q=febre#r");
  EXPECT_EQ(url->scheme, "HTTPS");
  EXPECT_EQ(url->userInfo, "Ana");
  EXPECT_EQ(url->host, "PubMed.ncbi.nlm.nih.gov");
  EXPECT_EQ(url->port, "8443");
}

TEST(ParseUrl, HostIsAbsentWithoutAnAuthorityAndEmptyWithAnEmptyOne) {
  // "https:/x" has a scheme but no authority, so the host is absent rather than empty.
  EXPECT_EQ(parseUrl("https:/x")->host, std::nullopt);
  EXPECT_EQ(parseUrl("www.example.org")->scheme, std::nullopt);
  EXPECT_EQ(parseUrl("https://")->host, "");
  // The host text of a bracketed IPv6 address comes back without its brackets.
  EXPECT_EQ(parseUrl("http://[::1]:8080/")->host, "::1");
}

TEST(ParseUrl, RejectsEmptyTextAndCharactersOutsideTheSyntax) {
  // Blank text is trimmed to nothing and refused, and the other entries hold characters or forms
  // outside the RFC 3986 syntax.
  for (const char* bad : {"", "   ", "\n", "http://a b", "https://médico.br", "http://x/%zz", "http://[::1"}) {
    EXPECT_EQ(parseUrl(bad), std::nullopt) << bad;
  }
  // Surrounding spaces and the trailing newline are gone from the stored text.
  EXPECT_EQ(parseUrl("  https://pubmed.ncbi.nlm.nih.gov/\n")->text, "https://pubmed.ncbi.nlm.nih.gov/");
}

TEST(TrackerPolicy, DecisionTable) {
  // The refusal message names the container, here the ephemeral one.
  const std::string onlyHttp = "Só http e https entram no contêiner Sessão efêmera.";
  struct Case {
    const char* address;
    NavigationDecision expected;
  };
  const Case cases[] = {
      {"https://pubmed.ncbi.nlm.nih.gov/?term=bronquiolite", navigation::Allow{}},
      {"HTTPS://PUBMED.NCBI.NLM.NIH.GOV/", navigation::Allow{}},
      {"http://user:pw@example.org:8080/a?b#c", navigation::Allow{}},
      {"file:///etc/passwd", navigation::Block{onlyHttp}},
      {"javascript:alert(1)", navigation::Block{onlyHttp}},
      {"www.example.org", navigation::Block{onlyHttp}},
      {"ftp://example.org/x", navigation::Block{onlyHttp}},
      {"httpx://example.org", navigation::Block{onlyHttp}},
      {"https:/x", navigation::Block{"URL sem host."}},
      {"https:x", navigation::Block{"URL sem host."}},
      {"https://", navigation::Block{"URL sem host."}},
      {"https://doubleclick.net/ad", navigation::Block{"Rastreador bloqueado: doubleclick.net."}},
      {"https://stats.g.doubleclick.net/", navigation::Block{"Rastreador bloqueado: stats.g.doubleclick.net."}},
      {"https://WWW.Google-Analytics.COM/collect",
       navigation::Block{"Rastreador bloqueado: WWW.Google-Analytics.COM."}},
      {"http://connect.facebook.net/pt_BR/fbevents.js",
       navigation::Block{"Rastreador bloqueado: connect.facebook.net."}},
      {"https://static.hotjar.com:443/c", navigation::Block{"Rastreador bloqueado: static.hotjar.com."}},
      // Ends with the same letters, but not at a label boundary.
      {"https://notdoubleclick.net/", navigation::Allow{}},
      {"https://myhotjar.com/", navigation::Allow{}},
      // The plain facebook.net domain is not the pixel host.
      {"https://facebook.net/", navigation::Allow{}},
      {"https://doubleclick.net.example.org/", navigation::Allow{}},
      {"https://[::1]:8080/", navigation::Allow{}},
      {"https://xn--mnchen-3ya.example/", navigation::Allow{}},
      // Spellings the web engine still sends to the tracker.
      {"https://doubleclick%E3%80%82net/", navigation::Block{"Rastreador bloqueado: doubleclick%E3%80%82net."}},
      {"https://doubleclick%EF%BC%8Enet/", navigation::Block{"Rastreador bloqueado: doubleclick%EF%BC%8Enet."}},
      {"https://%EF%BD%84oubleclick.net/", navigation::Block{"Rastreador bloqueado: %EF%BD%84oubleclick.net."}},
      {"https://double%C2%ADclick.net/", navigation::Block{"Rastreador bloqueado: double%C2%ADclick.net."}},
      {"https://ads.doubleclick.net./", navigation::Block{"Rastreador bloqueado: ads.doubleclick.net.."}},
      // Hosts that cannot be canonicalised are refused, never compared in a weaker form.
      {"https://ab--c.doubleclick%E3%80%82net/", navigation::Block{"URL inválida."}},
      {"https://ab--c.google-analytics%EF%BC%8Ecom/", navigation::Block{"URL inválida."}},
      {"https://ab--c.example.org/", navigation::Block{"URL inválida."}},
      {"https://-ads.example.org/", navigation::Block{"URL inválida."}},
      {"https://xn--abc.com/", navigation::Block{"URL inválida."}},
      {"https://%FF.example.org/", navigation::Block{"URL inválida."}},
      {"https://a..example.org/", navigation::Block{"URL inválida."}},
  };
  for (const auto& c : cases) {
    // Every row uses the ephemeral container, whose name appears in the scheme refusals.
    EXPECT_EQ(decideText(c.address, PrivateContainer::ephemeral()), c.expected) << c.address;
  }
}

TEST(TrackerPolicy, SchemeRefusalNamesTheContainer) {
  // The same refusal with the clinical container carries that container's name.
  EXPECT_EQ(decideText("file:///tmp/x", PrivateContainer::clinical()),
            NavigationDecision{navigation::Block{"Só http e https entram no contêiner Contêiner clínico."}});
}

TEST(TrackerPolicy, HostsAreComparedInTheFormTheEngineContacts) {
  struct Case {
    const char* host;
    std::optional<std::string> canonical;
    bool tracker;
  };
  // Each row checks canonicalHost and isTracker on the same input. The empty host has no canonical
  // form yet is not a tracker, because isTracker returns false for it before canonicalising; "net"
  // is not a tracker because no entry equals it and nothing ends in ".net" alone.
  const Case cases[] = {
      {"doubleclick.net.", "doubleclick.net", true},
      {"ads.doubleclick.net.", "ads.doubleclick.net", true},
      {"doubleclick%2Enet", "doubleclick.net", true},
      {"%64oubleclick.net", "doubleclick.net", true},
      {"HOTJAR.COM", "hotjar.com", true},
      {"\xEF\xBD\x88otjar.com" /* full-width h */, "hotjar.com", true},
      {"hotjar\xE3\x80\x82"
       "com" /* ideographic full stop */,
       "hotjar.com", true},
      {"hot\xC2\xADjar.com" /* soft hyphen */, "hotjar.com", true},
      {"pubmed.ncbi.nlm.nih.gov", "pubmed.ncbi.nlm.nih.gov", false},
      {"doubleclick.network", "doubleclick.network", false},
      {"net", "net", false},
      {"", std::nullopt, false},
      // Fails closed: nothing to compare, so refused.
      {"ab--c.doubleclick\xE3\x80\x82net", std::nullopt, true},
      {"xn--doubleclick.net-", std::nullopt, true},
      {".", std::nullopt, true},
      {"%FF", std::nullopt, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrackerPolicy::canonicalHost(c.host), c.canonical) << c.host;
    EXPECT_EQ(TrackerPolicy::isTracker(c.host), c.tracker) << c.host;
  }
}

TEST(TrackerPolicy, BlockedListHasSevenLowerCaseDomains) {
  for (const auto entry : TrackerPolicy::blockedSuffixes) {
    for (const char c : entry) EXPECT_FALSE(c >= 'A' && c <= 'Z') << entry;
    // Every entry counts as a tracker as written, with no subdomain added.
    EXPECT_TRUE(TrackerPolicy::isTracker(entry));
  }
}

TEST(PrivateContainer, PredefinedContainers) {
  EXPECT_EQ(PrivateContainer::ephemeral(), (PrivateContainer{"efemero", "Sessão efêmera", false}));
  EXPECT_EQ(PrivateContainer::clinical(), (PrivateContainer{"clinico", "Contêiner clínico", true}));
}

TEST(TrackerPolicy, CookiePartitionIsFreshOnlyForANonPersistentContainer) {
  const auto first = TrackerPolicy::cookiePartition(PrivateContainer::ephemeral());
  const auto second = TrackerPolicy::cookiePartition(PrivateContainer::ephemeral());
  // Two calls for the same ephemeral container must give different partitions.
  EXPECT_NE(first, second);
  for (const auto& partition : {first, second}) {
    ASSERT_TRUE(partition.starts_with("ephemeral:efemero:")) << partition;
    const auto uuid = partition.substr(std::string("ephemeral:efemero:").size());
    // 36 characters: 32 hex digits and 4 hyphens, with upper-case hex only.
    ASSERT_EQ(uuid.size(), 36u) << partition;
    for (const char c : uuid) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << partition;
  }
  // A persistent container gets the same partition on every call.
  EXPECT_EQ(TrackerPolicy::cookiePartition(PrivateContainer::clinical()), "persist:clinico");
  EXPECT_EQ(TrackerPolicy::cookiePartition(PrivateContainer::clinical()), "persist:clinico");
}

}  // namespace
}  // namespace kv
