#include "kv/clinical-guards/strict_reading.hpp"

#include <gtest/gtest.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <string>
#include <vector>

#include "kv/clinical-guards/guarded_excerpt.hpp"
#include "kv/clinical-guards/name_lexicon.hpp"
#include "kv/core/text.hpp"
#include "privacy_cases.hpp"

namespace kv {
namespace {

const AgentConsent consent{true, std::string(AgentConsent::requiredStatement)};
const EgressDestination cursor = destination::LocalProvider{"cursor"};

std::expected<GuardedExcerpt, ExcerptRefusal> issue(std::string_view raw) {
  return ExcerptIssuer::issue(raw, consent, cursor, true);
}

std::string verdict(const std::expected<GuardedExcerpt, ExcerptRefusal>& result) {
  if (result) return "issued";
  return std::visit(
      [](const auto& refused) -> std::string {
        using T = std::decay_t<decltype(refused)>;
        if constexpr (std::is_same_v<T, refusal::IdentityRemains>) {
          std::string codes = "identityRemains";
          for (const auto& code : refused.codes) codes += " " + code;
          return codes;
        } else if constexpr (std::is_same_v<T, refusal::IdentifierRemains>) {
          return "identifierRemains";
        } else if constexpr (std::is_same_v<T, refusal::Empty>) {
          return "empty";
        } else {
          return "other refusal";
        }
      },
      result.error());
}

std::string withFormatCharacters(std::string_view text) {
  std::string out;
  for (const char32_t c : text::codePoints(text)) {
    out += text::toUtf8(c);
    if (c < 0x80 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) out += "\u200B";
  }
  return out;
}

std::string normalForm(std::string_view text, UNormalization2Mode mode, bool compatibility) {
  UErrorCode status = U_ZERO_ERROR;
  const auto* normalizer = icu::Normalizer2::getInstance(nullptr, compatibility ? "nfkc" : "nfc", mode, status);
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  normalizer->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr, status);
  EXPECT_TRUE(U_SUCCESS(status)) << text;
  return out;
}

std::string decomposed(std::string_view text) { return normalForm(text, UNORM2_DECOMPOSE, false); }

// The forms of one visible text that must share its verdict.
std::vector<std::string> sameVisibleText(std::string_view text) {
  return {normalForm(text, UNORM2_COMPOSE, false), decomposed(text), normalForm(text, UNORM2_COMPOSE, true),
          normalForm(text, UNORM2_DECOMPOSE, true), withFormatCharacters(text)};
}

class DisguisedTest : public testing::TestWithParam<privacy_cases::Disguised> {};

TEST_P(DisguisedTest, RefusedAsItsPlainTwin) {
  const auto& c = GetParam();
  const auto result = issue(c.text);
  ASSERT_FALSE(result.has_value()) << "crossed as: " << result->text();
  EXPECT_EQ(verdict(result), verdict(std::unexpected(c.refusal)));
  // A form the first reading can de-identify ("Paciente:Maria Souza" for its
  // full-width colon) is issued de-identified; every other form shares the verdict.
  if (c.hidden.empty()) {
    for (const auto& form : sameVisibleText(c.text)) EXPECT_EQ(verdict(issue(form)), verdict(result)) << form;
  }
  if (c.twin.empty()) return;
  const auto twin = issue(c.twin);
  if (c.hidden.empty()) {
    EXPECT_EQ(verdict(twin), verdict(result)) << "twin: " << c.twin;
  } else {
    ASSERT_TRUE(twin.has_value()) << "twin: " << c.twin << " " << verdict(twin);
    EXPECT_EQ(twin->text().find(c.hidden), std::string::npos) << twin->text();
  }
}

std::string caseName(const testing::TestParamInfo<privacy_cases::Disguised>& info) {
  return std::string(info.param.category) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Forms, DisguisedTest, testing::ValuesIn(privacy_cases::disguised()), caseName);

class ClinicalTextTest : public testing::TestWithParam<std::string_view> {};

TEST_P(ClinicalTextTest, CrossesInEveryForm) {
  const auto text = GetParam();
  const auto plain = issue(text);
  ASSERT_TRUE(plain.has_value()) << verdict(plain);
  for (const std::string& form : {decomposed(text), normalForm(text, UNORM2_COMPOSE, true),
                                  normalForm(text, UNORM2_DECOMPOSE, true), StrictReading::normalised(text)}) {
    EXPECT_EQ(verdict(issue(form)), "issued") << form;
  }
  // Format characters inside a number keep the first reading from masking it
  // ("250.000" in "plaquetas 250.000"), and the excerpt carries the text as
  // written: only text that crosses unchanged crosses with them too.
  if (plain->text() == text::trimWhitespaceAndNewlines(text)) {
    EXPECT_EQ(verdict(issue(withFormatCharacters(text))), "issued");
  }
}

INSTANTIATE_TEST_SUITE_P(Prose, ClinicalTextTest, testing::ValuesIn(privacy_cases::clinical()));

// A text and its decomposed, compatibility and format-character forms get one verdict.
TEST(StrictReadingTest, RefusedTwinsKeepTheirVerdictInEveryForm) {
  for (const auto& c : privacy_cases::disguised()) {
    if (c.twin.empty() || !c.hidden.empty()) continue;
    const auto expected = verdict(issue(c.twin));
    auto forms = sameVisibleText(c.twin);
    forms.push_back(StrictReading::normalised(c.twin));
    for (const auto& form : forms) EXPECT_EQ(verdict(issue(form)), expected) << form;
  }
}

TEST(StrictReadingTest, TheExcerptKeepsWhatThePhysicianWrote) {
  // Judged on its visible form, issued as written: full-width digits and the
  // superscript stay, only the first reading's tokens and masks replace text.
  const auto excerpt = issue("Paciente: Ana Lima, SC 0,5 m², Hb ９,８ g/dL");
  ASSERT_TRUE(excerpt.has_value());
  EXPECT_EQ(excerpt->text(), "[NOME], SC 0,5 m², Hb ９,８ g/dL");
}

// A day after "dia" or a care word, then "de"/"do" and the end of the text:
// the month is looked for past the connector, where nothing is left.
TEST(StrictReadingTest, ADayWhoseTextEndsAtItsConnectorIsReadWithoutFault) {
  for (const char* text : {"Retorno dia 3 de", "Retorno dia 3 do", "Internado em 12 de", "Consulta 5 do"}) {
    EXPECT_NO_THROW({
      const auto excerpt = issue(text);
      EXPECT_TRUE(excerpt.has_value()) << text;
    }) << text;
  }
}

TEST(StrictReadingTest, InvisibleTextIsEmpty) {
  EXPECT_EQ(verdict(issue("\u200B\u200D\u2060")), "empty");
  EXPECT_EQ(verdict(issue(" \u00AD\n")), "empty");
}

TEST(StrictReadingTest, NormalisedReading) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"Jose\u0301", "José"},
      {"\uFF30\uFF21\uFF23\uFF29\uFF25\uFF2E\uFF34\uFF25\uFF1A", "PACIENTE:"},
      {"pac\u200Bien\u00ADte", "paciente"},
      {"123\u2010456\u2013789\u221209", "123-456-789-09"},
      {"D\u2019\u00C1vila", "D'Ávila"},
      {"J\u043E\u00E3o \u0405\u043Euza", "João Souza"},
      // A word of another script stays itself.
      {"\u041C\u0430\u0440\u0438\u044F", "\u041C\u0430\u0440\u0438\u044F"},
      {"\u0661\u0662\u0663", "123"},
      // Ordinal indicators stay: "nº 12345" is what the record rule reads.
      {"Sr\u00AA 1\u00BA \uFF4E\u00BA", "Sr\u00AA 1\u00BA n\u00BA"},
      {"febre há 3 dias", "febre há 3 dias"},
      // Characters drawn blank read as blanks.
      {"paciente\u2800Maria\u3164Souza\uFFA0Lima\u115F\u1160x", "paciente Maria Souza Lima  x"},
  };
  for (const auto& [text, reading] : rows) {
    EXPECT_EQ(StrictReading::normalised(text), reading) << text;
    EXPECT_EQ(StrictReading::normalised(reading), reading) << reading;
  }
}

TEST(NameLexiconTest, TellsProperNounsFromCommonWords) {
  const auto& lexicon = NameLexicon::shared();
  ASSERT_FALSE(lexicon.empty());
  using Listing = NameLexicon::Listing;
  const std::pair<std::string_view, Listing> rows[] = {
      {"SOUZA", Listing::properNoun}, {"José", Listing::properNoun},  {"JOSE", Listing::properNoun},
      {"MARIA", Listing::both},       {"joão", Listing::both},        {"CORADO", Listing::common},
      {"hidratado", Listing::common}, {"KAUANNY", Listing::unlisted},
  };
  for (const auto& [word, listing] : rows) EXPECT_EQ(lexicon.listing(word), listing) << word;
}

// The identity guard folds its words with the quick fold: it must agree with the full one.
TEST(NameLexiconTest, QuickFoldAgreesWithThePortugueseFold) {
  for (char32_t c = 0x20; c < 0x2080; ++c) {
    if (c >= 0x250 && c < 0x2000) continue;
    for (const std::string& word : {text::toUtf8(c), "Ma" + text::toUtf8(c) + "RIA"}) {
      EXPECT_EQ(NameLexicon::folded(word), text::foldedPortuguese(word))
          << "U+" << std::hex << static_cast<std::uint32_t>(c);
    }
  }
}

TEST(NameLexiconTest, AMissingListStillFindsNamesInCapitalsWithoutRefusingProse) {
  const auto missing = NameLexicon::load("/nonexistent/wordlist");
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ(missing.listing("Maria"), NameLexicon::Listing::unlisted);
  const StrictReading::Findings fullName{{"PATIENT_FULL_NAME"}, {}, false};
  EXPECT_EQ(StrictReading::examine("PACIENTE MARIA SOUZA", missing), fullName);
  EXPECT_EQ(StrictReading::examine("SR. JOAO DA SILVA", missing), fullName);
  for (const std::string_view prose : {"PACIENTE EM BEG, CORADO, HIDRATADO, AFEBRIL", "mãe refere febre há 3 dias",
                                       "PACIENTE SEM QUEIXAS", "LACTENTE HIPOATIVO, GEMENTE", "MÃE REFERE."}) {
    EXPECT_TRUE(StrictReading::examine(prose, missing).isClear()) << prose;
  }
  // Without the list two unknown words in capitals after a title are taken for a name.
  EXPECT_EQ(StrictReading::examine("MÃE REFERE FEBRE ALTA", missing), fullName);
}

}  // namespace
}  // namespace kv
