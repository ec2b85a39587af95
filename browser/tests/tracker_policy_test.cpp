#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "kv/browser/private_container.hpp"
#include "kv/browser/tracker_policy.hpp"
#include "kv/browser/url.hpp"

namespace kv {
namespace {

NavigationDecision decideText(std::string_view address, const PrivateContainer& container) {
  const auto url = parseUrl(address);
  EXPECT_TRUE(url.has_value()) << address;
  return url ? TrackerPolicy::decide(*url, container) : NavigationDecision{navigation::Block{"unparsed"}};
}

TEST(ParseUrl, KeepsThePiecesAsWritten) {
  const auto url = parseUrl("HTTPS://Ana@PubMed.ncbi.nlm.nih.gov:8443/busca?q=febre#r");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->text, "HTTPS://Ana@PubMed.ncbi.nlm.nih.gov:8443/busca?q=febre#r");
  EXPECT_EQ(url->scheme, "HTTPS");
  EXPECT_EQ(url->userInfo, "Ana");
  EXPECT_EQ(url->host, "PubMed.ncbi.nlm.nih.gov");
  EXPECT_EQ(url->port, "8443");
}

TEST(ParseUrl, HostIsAbsentWithoutAnAuthorityAndEmptyWithAnEmptyOne) {
  EXPECT_EQ(parseUrl("https:/x")->host, std::nullopt);
  EXPECT_EQ(parseUrl("www.example.org")->scheme, std::nullopt);
  EXPECT_EQ(parseUrl("https://")->host, "");
  EXPECT_EQ(parseUrl("http://[::1]:8080/")->host, "::1");
}

TEST(ParseUrl, RejectsEmptyTextAndCharactersOutsideTheSyntax) {
  for (const char* bad : {"", "   ", "\n", "http://a b", "https://médico.br", "http://x/%zz", "http://[::1"}) {
    EXPECT_EQ(parseUrl(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(parseUrl("  https://pubmed.ncbi.nlm.nih.gov/\n")->text, "https://pubmed.ncbi.nlm.nih.gov/");
}

TEST(TrackerPolicy, DecisionTable) {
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
      {"https://WWW.Google-Analytics.COM/collect", navigation::Block{"Rastreador bloqueado: WWW.Google-Analytics.COM."}},
      {"http://connect.facebook.net/pt_BR/fbevents.js", navigation::Block{"Rastreador bloqueado: connect.facebook.net."}},
      {"https://static.hotjar.com:443/c", navigation::Block{"Rastreador bloqueado: static.hotjar.com."}},
      // Ends with the same letters, but not at a label boundary.
      {"https://notdoubleclick.net/", navigation::Allow{}},
      {"https://myhotjar.com/", navigation::Allow{}},
      // The plain facebook.net domain is not the pixel host.
      {"https://facebook.net/", navigation::Allow{}},
      {"https://doubleclick.net.example.org/", navigation::Allow{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decideText(c.address, PrivateContainer::ephemeral()), c.expected) << c.address;
  }
}

TEST(TrackerPolicy, SchemeRefusalNamesTheContainer) {
  EXPECT_EQ(decideText("file:///tmp/x", PrivateContainer::clinical()),
            NavigationDecision{navigation::Block{"Só http e https entram no contêiner Contêiner clínico."}});
}

TEST(TrackerPolicy, HostSpellingsTheBrowserWouldStillContactAreBlocked) {
  for (const char* host : {"doubleclick.net.", "ads.doubleclick.net.", "doubleclick%2Enet", "%64oubleclick.net",
                           "HOTJAR.COM", "\xEF\xBD\x88otjar.com" /* full-width h */}) {
    EXPECT_TRUE(TrackerPolicy::isTracker(host)) << host;
  }
  for (const char* host : {"", ".", "net", "doubleclick", "doubleclick.network", "xn--doubleclick.net-"}) {
    EXPECT_FALSE(TrackerPolicy::isTracker(host)) << host;
  }
}

TEST(TrackerPolicy, BlockedListHasSevenLowerCaseDomains) {
  for (const auto entry : TrackerPolicy::blockedSuffixes) {
    for (const char c : entry) EXPECT_FALSE(c >= 'A' && c <= 'Z') << entry;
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
  EXPECT_NE(first, second);
  for (const auto& partition : {first, second}) {
    ASSERT_TRUE(partition.starts_with("ephemeral:efemero:")) << partition;
    const auto uuid = partition.substr(std::string("ephemeral:efemero:").size());
    ASSERT_EQ(uuid.size(), 36u) << partition;
    for (const char c : uuid) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << partition;
  }
  EXPECT_EQ(TrackerPolicy::cookiePartition(PrivateContainer::clinical()), "persist:clinico");
  EXPECT_EQ(TrackerPolicy::cookiePartition(PrivateContainer::clinical()), "persist:clinico");
}

}  // namespace
}  // namespace kv
