/*
 * Tests GuardedExcerpt and ExcerptIssuer::issue. An excerpt cannot be built directly and is made
 * only after checks for consent, emptiness, remaining identity, and then the egress guard for the
 * destination and the operator's presence. The tests show issued text de-identified into tokens,
 * phone numbers masked, ends trimmed and invalid UTF-8 replaced by U+FFFD. The text carries a
 * 64-character lowercase hex digest equal to PHIRedaction::digest of that text. Two excerpts
 * compare equal only with the same text and the same destination.
 */
#include "kv/clinical-guards/guarded_excerpt.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "kv/clinical-guards/phi_redaction.hpp"
#include "kv/core/text.hpp"

namespace kv {
namespace {

// Only the issuer makes excerpts.
static_assert(!std::is_default_constructible_v<GuardedExcerpt>);
// No public constructor takes text, digest and destination, so callers cannot attach a digest or
// destination of their own.
static_assert(!std::is_constructible_v<GuardedExcerpt, std::string, std::string, EgressDestination>);
static_assert(std::is_copy_constructible_v<GuardedExcerpt>);

const AgentConsent consent{true, std::string(AgentConsent::requiredStatement)};
const EgressDestination cursor = destination::LocalProvider{"cursor"};
const EgressDestination external = destination::ExternalProvider{"nuvem"};
const EgressDestination network = destination::LocalNetwork{};

// By default the excerpt goes to the local provider with the operator present, so only the text is
// being tested.
std::expected<GuardedExcerpt, ExcerptRefusal> issue(std::string_view raw, const EgressDestination& to = cursor,
                                                    bool operatorPresent = true) {
  return ExcerptIssuer::issue(raw, consent, to, operatorPresent);
}

TEST(AgentConsentTest, OnlyTheExactStatementGrantedIsExplicit) {
  // The statement's length is pinned at 58 bytes, so any edit to its wording fails here first.
  EXPECT_EQ(AgentConsent::requiredStatement.size(), 58u);
  EXPECT_TRUE(consent.isExplicit());
  EXPECT_FALSE((AgentConsent{false, std::string(AgentConsent::requiredStatement)}).isExplicit());
  EXPECT_FALSE((AgentConsent{true, "Autorizo"}).isExplicit());
  // A single trailing space fails, because the statement must match exactly.
  EXPECT_FALSE((AgentConsent{true, std::string(AgentConsent::requiredStatement) + " "}).isExplicit());
}

TEST(ExcerptIssuerTest, ConsentIsCheckedBeforeTheText) {
  // The lowercase variant is refused as well. Every raw text, even an empty one, gets
  // MissingConsent rather than Empty.
  const std::optional<AgentConsent> refused[] = {
      std::nullopt,
      AgentConsent{false, std::string(AgentConsent::requiredStatement)},
      AgentConsent{true, "Autorizo"},
      AgentConsent{true, "autorizo enviar somente texto desidentificado a um agente."},
  };
  for (const auto& given : refused) {
    for (const std::string_view raw : {"", "febre", "leito 12"}) {
      const auto result = ExcerptIssuer::issue(raw, given, cursor, true);
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), ExcerptRefusal{refusal::MissingConsent{}}) << raw;
    }
  }
}

struct IssuedCase {
  std::string raw;
  std::string text;
};

void PrintTo(const IssuedCase& c, std::ostream* os) { *os << testing::PrintToString(c.raw); }

class IssuedTest : public testing::TestWithParam<IssuedCase> {};

TEST_P(IssuedTest, TextIsDeidentifiedMaskedAndTrimmed) {
  const auto excerpt = issue(GetParam().raw);
  ASSERT_TRUE(excerpt.has_value());
  EXPECT_EQ(excerpt->text(), GetParam().text);
  // The digest is computed from the issued text, not from the raw input.
  EXPECT_EQ(excerpt->digest(), PHIRedaction::digest(excerpt->text()));
  EXPECT_EQ(excerpt->destination(), cursor);
}

// A phone number is masked with ••• rather than given a category token. A record number is taken
// as [PRONTUARIO] before any masking happens.
INSTANTIATE_TEST_SUITE_P(
    Examples, IssuedTest,
    testing::Values(IssuedCase{"Paciente: Ana Lima", "[NOME]"},
                    // The record rule takes the number before any masking.
                    IssuedCase{"febre há 3 dias, registro 1234567", "febre há 3 dias, [PRONTUARIO]"},
                    IssuedCase{"telefone 98765-4321", "telefone •••"},
                    IssuedCase{"\n  ajustar o shell macOS \t\n", "ajustar o shell macOS"},
                    IssuedCase{"Mãe: Ana Lima compareceu hoje. CPF 12345678909, nascido 01/02/2020",
                               "[NOME]. CPF [CPF], nascido [DATA]"},
                    // A byte that is not UTF-8 reads as U+FFFD, so an excerpt is always valid text.
                    IssuedCase{"febre \xFF alta \xC3", "febre \uFFFD alta \uFFFD"}));

TEST(ExcerptIssuerTest, RefusalsInCheckOrder) {
  struct Row {
    std::string raw;
    EgressDestination to;
    bool present;
    ExcerptRefusal expected;
  };
  // Emptiness wins even toward an external provider with no operator present. Identity codes are
  // listed in detection order. The egress refusal carries the guard's reason text.
  const Row rows[] = {
      {"", cursor, true, refusal::Empty{}},
      {" \n\t\r\n ", cursor, true, refusal::Empty{}},
      {"\u00A0\u2003\u2028\u0085", cursor, true, refusal::Empty{}},
      // Empty is decided before the egress guard is asked.
      {"\n\n", external, false, refusal::Empty{}},
      {"leito 12", cursor, true, refusal::IdentityRemains{{"BED_REFERENCE"}}},
      // Identity is decided before the destination.
      {"leito 12", external, false, refusal::IdentityRemains{{"BED_REFERENCE"}}},
      {"paciente Maria Souza, J.S., 4 anos", cursor, true,
       refusal::IdentityRemains{{"PATIENT_FULL_NAME", "INITIALS_AGE"}}},
      {"revisar o shell", external, false, refusal::Egress{"envio externo exige presença na estação"}},
  };
  for (const auto& row : rows) {
    const auto result = issue(row.raw, row.to, row.present);
    ASSERT_FALSE(result.has_value()) << row.raw;
    EXPECT_EQ(result.error(), row.expected) << row.raw;
  }
}

// An external provider needs the operator's presence, while the local network and a local process
// accept excerpts without it.
TEST(ExcerptIssuerTest, DestinationDecidesWithTheOperatorsPresence) {
  EXPECT_TRUE(issue("revisar o shell", external, true).has_value());
  const auto remote = issue("revisar o shell", network, false);
  ASSERT_TRUE(remote.has_value());
  EXPECT_EQ(remote->destination(), network);
  EXPECT_TRUE(issue("revisar o shell", destination::LocalProcess{}, false).has_value());
}

TEST(ExcerptIssuerTest, SameTextAndDestinationGiveEqualExcerpts) {
  const auto first = issue("Paciente: Ana Lima, febre");
  const auto second = issue("Paciente: Ana Lima, febre");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(first->digest().size(), 64u);
  EXPECT_EQ(first->digest().find_first_not_of("0123456789abcdef"), std::string::npos);
  // The same text sent to another destination gives an excerpt that is not equal.
  EXPECT_NE(*first, *issue("Paciente: Ana Lima, febre", network));

  // A moved-from excerpt keeps what it carried: only checks make excerpts.
  auto moved = *first;
  // The moved-from excerpt must still compare equal, so a move behaves like a copy.
  const auto target = std::move(moved);
  EXPECT_EQ(moved, target);  // NOLINT(bugprone-use-after-move)
}

// The input is 4000 repeats, about 200,000 bytes. The issued text must keep no identifier and no
// digit run from the CPF.
TEST(ExcerptIssuerTest, AVeryLongLineIsHandled) {
  std::string line;
  for (int i = 0; i < 4000; ++i) line += "febre alta, CPF 123.456.789-09 e tel 98765-4321; ";
  const auto excerpt = issue(line);
  ASSERT_TRUE(excerpt.has_value());
  EXPECT_FALSE(PHIRedaction::carriesIdentifier(excerpt->text()));
  EXPECT_EQ(excerpt->text().find("123"), std::string::npos);
}

}  // namespace
}  // namespace kv
