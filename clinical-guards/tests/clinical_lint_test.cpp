/*
 * Tests the clinical lint's typography and seed checks, the report that merges them, and the small
 * model helpers around findings. Each check takes a path and its contents and returns findings
 * whose ids carry the rule, the path and a one-based line. A generated-lines test holds the
 * typography check to a plain search of its two exported patterns. The report tests fix the sort
 * order across files and within one file, and show that a finding's path and line can be read
 * back.
 */
#include "kv/clinical-guards/clinical_lint.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kv/core/regex.hpp"

namespace kv {
namespace {

// One input file and the finding ids expected from it, in order; an empty list means the file must
// yield nothing.
struct FileCase {
  std::string path;
  std::string contents;
  std::vector<std::string> ids;
};

// Keeps only the ids, in their order, so a mismatch prints as a short list and the order of
// findings is checked too.
std::vector<std::string> ids(const std::vector<ValidationFinding>& findings) {
  std::vector<std::string> result;
  for (const auto& finding : findings) result.push_back(finding.id);
  return result;
}

// Sizes of 11 and up pass, so 10 and 10.5 are below the floor. A line yields at most one id, and
// the literal rule wins over the conditional one. "\r\n" ends one line, while a lone "\r" and
// U+2028 each end a line too. The path must end in lowercase ".swift" and not be
// ClinicalCaseStandard.swift. Invalid bytes and an embedded NUL still let the rest of the line be
// scanned.
TEST(ClinicalLintTypography, SmallSizesLiteralOrBehindAConditional) {
  const FileCase cases[] = {
      {"A.swift", ".font(.system(size: 10))", {"LINT_FLOOR_A.swift:1"}},
      {"A.swift", ".font(.system(size:10))", {"LINT_FLOOR_A.swift:1"}},
      {"A.swift", ".font(.system(size: 10.5))", {"LINT_FLOOR_A.swift:1"}},
      {"A.swift", ".font(.system(size: 6, weight: .bold))", {"LINT_FLOOR_A.swift:1"}},
      {"A.swift", ".font(.system(size: 11))\n.font(.system(size: 12))", {}},
      {"A.swift", ".font(.system(size: 16)) .font(.system(size: 100)) .font(.system(size: 10pt))", {}},
      {"A.swift", ".font(.system(size: 14, weight: .bold)) // 9 lives", {}},
      {"A.swift", "Text(x).font(.system(size: compact ? 9 : 13))", {"LINT_FLOOR_A.swift:1"}},
      {"A.swift", "let s = CGSize(width: 1, height: 1); f(size: compact ? 9 : 13)", {"LINT_FLOOR_TERNARY_A.swift:1"}},
      {"A.swift", "size: compact ? 13 : 10.5", {"LINT_FLOOR_TERNARY_A.swift:1"}},
      {"A.swift", "size: compact ? 13 : 14", {}},
      {"A.swift", "size: 9 ? 13 : 14", {}},  // the small size comes before the "?"
      {"A.swift", "size: compact ? f(x) : 9", {}},
      {"A.swift", ".font(.system(size: 8)); g(size: c ? 9 : 12)", {"LINT_FLOOR_A.swift:1"}},
      {"Sources/UI/A.swift", "\n\n  .font(.system(size: 7))\n", {"LINT_FLOOR_Sources/UI/A.swift:3"}},
      {"A.swift",
       "a\r\nb\r\n.font(.system(size: 9))\r\nsize: c ? 8 : 12",
       {"LINT_FLOOR_A.swift:3", "LINT_FLOOR_TERNARY_A.swift:4"}},
      {"A.swift", "a\rb\n\n.font(.system(size: 9))", {"LINT_FLOOR_A.swift:4"}},
      {"Telas/Clínica Nova.swift", "título\u2028.font(.system(size: 9))", {"LINT_FLOOR_Telas/Clínica Nova.swift:2"}},
      {"Any/Where/ClinicalCaseStandard.swift", ".font(.system(size: 8))", {}},
      {"ClinicalCaseStandard.swift", ".font(.system(size: 8))", {}},
      {"README.md", ".font(.system(size: 8))", {}},
      {"A.SWIFT", ".font(.system(size: 8))", {}},
      {"A.swift", "", {}},
      {"A.swift", std::string("\xFF\xFE.font(.system(size: 9))\0x", 28), {"LINT_FLOOR_A.swift:1"}},
  };
  // Printing the contents names the failing case, since the path alone repeats across cases.
  for (const auto& c : cases) {
    EXPECT_EQ(ids(ClinicalLint::typographyFindings({c.path, c.contents})), c.ids) << c.contents;
  }
}

TEST(ClinicalLintTypography, MessagesCharacterForCharacter) {
  const auto findings =
      ClinicalLint::typographyFindings({"UI/B.swift", "x\n.font(.system(size: 9))\nsize: c ? 9 : 20"});
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0], (ValidationFinding{"LINT_FLOOR_UI/B.swift:2", ValidationFinding::Severity::error,
                                            "UI/B.swift:2 usa fonte abaixo do piso de 11pt."}));
  EXPECT_EQ(findings[1], (ValidationFinding{"LINT_FLOOR_TERNARY_UI/B.swift:3", ValidationFinding::Severity::error,
                                            "UI/B.swift:3 esconde tamanho abaixo do piso atrás de condicional."}));
}

// Lines built from the pieces the patterns care about: the lint must agree
// with a plain search of each pattern on every one of them.
TEST(ClinicalLintTypography, AgreesWithThePatternsOnGeneratedLines) {
  // Both patterns come from the lint itself, so this test checks how the lint applies them per
  // line, not the patterns' wording.
  const Regex literal = Regex::fixed(ClinicalLint::literalSizePattern);
  const Regex conditional = Regex::fixed(ClinicalLint::conditionalSizePattern);
  const std::vector<std::string> pieces = {"font(.system(size:",
                                           "size:",
                                           " ",
                                           "?",
                                           ")",
                                           "9",
                                           "10",
                                           "11",
                                           ".5",
                                           "x",
                                           "_",
                                           "é",
                                           "\u0301",
                                           ":",
                                           "1",
                                           "(",
                                           "!",
                                           " ? ",
                                           "size: c ? "};
  // A fixed seed makes the 4000 lines the same on every run, so a failure can be replayed.
  std::mt19937 random(12);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 14);
  for (int i = 0; i < 4000; ++i) {
    std::string line;
    for (int n = length(random); n > 0; --n) line += pieces[pick(random)];
    std::vector<std::string> expected;
    // The literal rule takes precedence: when it matches anywhere on the line, only its id is
    // expected and the conditional rule is not consulted.
    if (literal.search(line)) {
      expected.push_back("LINT_FLOOR_V.swift:1");
    } else if (conditional.search(line)) {
      expected.push_back("LINT_FLOOR_TERNARY_V.swift:1");
    }
    ASSERT_EQ(ids(ClinicalLint::typographyFindings({"V.swift", line})), expected) << line;
  }
}

// Ten thousand unfinished openers make a 300000-byte line with no finding, and appending a single
// "9" completes the last one into a literal-rule finding. The test sets no time limit and fails
// only on a wrong result, so a scan that grows costly with each opener shows up as run time.
TEST(ClinicalLintTypography, VeryLongLinesStayCheap) {
  std::string starts;
  for (int i = 0; i < 10000; ++i) starts += "font(.system(size: ? size: ? ";
  EXPECT_TRUE(ClinicalLint::typographyFindings({"L.swift", starts}).empty());
  EXPECT_EQ(ids(ClinicalLint::typographyFindings({"L.swift", starts + "9"})),
            std::vector<std::string>{"LINT_FLOOR_L.swift:1"});
  EXPECT_EQ(ids(ClinicalLint::typographyFindings({"L.swift", std::string(500000, 'a') + "size: c ? 9 : 1"})),
            std::vector<std::string>{"LINT_FLOOR_TERNARY_L.swift:1"});
}

// Both the file name and its directories decide. "Fixtures/" counts because its file name is
// "Fixtures", while "Fixtures/x.json" does not. "Seeds/x.json" at the top without a leading slash
// does not count, but "/SEED/x.json" and "app/Seeds/x.json" do.
TEST(ClinicalLintSeed, WhichFilesAreSeedFiles) {
  struct Case {
    const char* path;
    bool seed;
  };
  const Case cases[] = {
      {"PatientSeed.swift", true}, {"Data/SAMPLES.json", true},   {"MyFixture.txt", true},
      {"app/seed/x.json", true},   {"app/Seeds/x.json", true},    {"/SEED/x.json", true},
      {"Fixtures/x.json", false},  {"Seeds/x.json", false},       {"seed", true},
      {"Fixtures/", true},         {"Sources/Main.swift", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ClinicalLint::isSeedFile({c.path, ""}), c.seed) << c.path;
}

// Only seed files are checked, and each literal with a long enough digit run gives its own
// finding, so one line can give two ids. Five digits are too few, while separators such as "." and
// "-" may sit inside a run. Six Arabic-Indic digits count, and five fullwidth ones do not. Digits
// outside a literal, or in a literal left open at the end, are ignored, and a line that also holds
// a UUID-shaped literal yields nothing.
TEST(ClinicalLintSeed, LongDigitRunsInsideLiterals) {
  const FileCase cases[] = {
      {"PatientSeed.swift", R"(let cpf = "CPF 123.456.789-09")", {"LINT_SEED_PatientSeed.swift:1"}},
      {"Fixtures/x.json", R"({"cpf": "12345678909"})", {}},
      {"a/seed/x.json", R"({"cpf": "12345678909"})", {"LINT_SEED_a/seed/x.json:1"}},
      {"sample.json", R"({"id": "3F2504E0-4F89-11D3-9A0C-0305E82C3301", "cpf": "12345678909"})", {}},
      {"sample.json",
       R"(["1234567", "ok", "98765-4321", "12345"])",
       {"LINT_SEED_sample.json:1", "LINT_SEED_sample.json:1"}},
      {"sample.json", "x = 12345678909\n\"tel 9876-54321", {}},  // outside a literal; an open literal is dropped
      {"sample.json", "\"a\"\r\n\"b\"\r\n\"1234567\"", {"LINT_SEED_sample.json:3"}},
      {"sample.json",
       "\"\u0661\u0662\u0663\u0664\u0665\u0666\"\n\"\uFF11\uFF12\uFF13\uFF14\uFF15\"",
       {"LINT_SEED_sample.json:1"}},
      {"sample.json",
       std::string("\"\xFF"
                   "123456\0\"",
                   10),
       {"LINT_SEED_sample.json:1"}},
      {"sample.json", "", {}},
      {"Sources/Main.swift", R"(let cpf = "12345678909")", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(ClinicalLint::seedFindings({c.path, c.contents})), c.ids) << c.contents;

  EXPECT_EQ(ClinicalLint::seedFindings({"s/seed.json", "\"1234567\""}).front().message,
            "s/seed.json:1 tem corrida longa de dígitos em dado de exemplo.");
}

// Literals run from one double quote to the next with no escape handling, so a backslash before a
// quote does not protect it. A quote followed by a combining mark reads as one character with the
// mark and does not open or close a literal.
TEST(ClinicalLintSeed, StringLiterals) {
  struct Case {
    std::string text;
    std::vector<std::string> literals;
  };
  const Case cases[] = {
      {"", {}},
      {R"(a "b" c "" d "e)", {"b", ""}},
      {R"("a\"b")", {"a\\"}},  // escapes are not interpreted
      {R"("ação" "é")", {"ação", "é"}},
      {"\"\u0301x\" y", {}},  // a quote carrying a mark is not a quote
      {"\"x\"\u0301 \"y\"", {"x\"\u0301 "}},
      {"\"tab\there\"", {"tab\there"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ClinicalLint::stringLiterals(c.text), c.literals) << c.text;
}

// filesScanned counts every file given, README.md included, even though it yields nothing.
// Findings sort by path; within one file, typography comes before seed even when the seed line is
// earlier.
TEST(ClinicalLintReport, SortsByPathAndKeepsTypographyBeforeSeed) {
  const std::vector<ClinicalLintFile> files = {
      {"b/SampleScreen.swift", "\"1234567\"\n.font(.system(size: 9))"},
      {"a/Clean.swift", ".font(.system(size: 12))"},
      {"a/Fixture.json", "\"9876543\""},
      {"README.md", "\"1234567\""},
  };
  const auto report = ClinicalLint::report(files);
  EXPECT_EQ(report.filesScanned, 4u);
  EXPECT_FALSE(report.passed());
  EXPECT_EQ(ids(report.findings),
            (std::vector<std::string>{"LINT_SEED_a/Fixture.json:1", "LINT_FLOOR_b/SampleScreen.swift:2",
                                      "LINT_SEED_b/SampleScreen.swift:1"}));

  const auto empty = ClinicalLint::report({});
  EXPECT_EQ(empty, (ClinicalLintReport{{}, 0}));
  EXPECT_TRUE(empty.passed());
  EXPECT_TRUE(ClinicalLint::report({{"a/Clean.swift", ""}}).passed());
  // passed() fails only on errors: a report holding just a warning still passes.
  EXPECT_TRUE((ClinicalLintReport{{{"x", ValidationFinding::Severity::warning, "y"}}, 1}).passed());
}

// Paths compare after canonical composition, so "e" plus U+0301 sorts as é after z, and uppercase
// sorts before lowercase. Two spellings of é compare equal and keep their input order.
TEST(ClinicalLintReport, PathOrderFollowsComposedCodePoints) {
  const std::vector<ClinicalLintFile> files = {
      {"e\u0301.swift", ".font(.system(size: 9))"},  // sorts as é, after z
      {"z.swift", ".font(.system(size: 9))"},
      {"\u00E9.swift", ".font(.system(size: 8))"},  // canonically the same path: keeps its place
      {"Z.swift", ".font(.system(size: 9))"},
  };
  EXPECT_EQ(ids(ClinicalLint::report(files).findings),
            (std::vector<std::string>{"LINT_FLOOR_Z.swift:1", "LINT_FLOOR_z.swift:1", "LINT_FLOOR_e\u0301.swift:1",
                                      "LINT_FLOOR_\u00E9.swift:1"}));
}

// fileName is the last component with trailing slashes dropped; "/" stays "/".
TEST(ClinicalLintModel, NamesRawValuesAndLocations) {
  struct NameCase {
    const char* path;
    const char* name;
  };
  const NameCase names[] = {
      {"a/b/X.swift", "X.swift"}, {"X.swift", "X.swift"}, {"a/b/", "b"}, {"/", "/"}, {"", ""}, {"dir//", "dir"}};
  for (const auto& c : names) EXPECT_EQ((ClinicalLintFile{c.path, ""}.fileName()), c.name) << c.path;

  EXPECT_EQ(rawValue(ValidationFinding::Severity::error), "error");
  EXPECT_EQ(rawValue(ValidationFinding::Severity::warning), "warning");
  EXPECT_EQ(fromRaw<ValidationFinding::Severity>("warning"), ValidationFinding::Severity::warning);
  EXPECT_EQ(ClinicalLint::version, 1);

  const std::vector<ClinicalLintFile> files = {
      {"TERNARY_x.swift", "\n.font(.system(size: 9))"},
      {"C:/odd: name/seed.json", "\n\n\"1234567\""},
      {"y.swift", "size: c ? 9 : 12"},
  };
  std::vector<ClinicalLint::Location> where;
  // location recovers the path and line even when the path holds colons and spaces or starts with
  // "TERNARY_", so it does not split at the first colon or read the rule prefix from the path.
  for (const auto& finding : ClinicalLint::report(files).findings) where.push_back(*ClinicalLint::location(finding));
  EXPECT_EQ(where, (std::vector<ClinicalLint::Location>{
                       {"C:/odd: name/seed.json", 3}, {"TERNARY_x.swift", 2}, {"y.swift", 1}}));
  // A finding that carries no path and line gives no location rather than a guessed one.
  EXPECT_EQ(ClinicalLint::location({"X", ValidationFinding::Severity::error, "outra coisa"}), std::nullopt);
}

}  // namespace
}  // namespace kv
