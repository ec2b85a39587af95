/*
 * Covers the three parts of the verification header: the plan chosen by whether the directory has
 * a Package.swift, the origin rule that gates measurability, and the table that turns a
 * before/after pair into a verdict with its keep and review flags.
 */
#include "kv/devkit/verification.hpp"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(VerificationPlan, MeasuresOnlyAPackageDirectory) {
  // With a package, build runs before test. Without one, there are no commands and the reason is
  // the fixed text.
  EXPECT_EQ(VerificationPlan::plano(true), (VerificationPlan{{"swift build", "swift test"}, true, std::nullopt}));
  const auto refused = VerificationPlan::plano(false);
  EXPECT_TRUE(refused.commands.empty());
  EXPECT_FALSE(refused.podeMedir);
  EXPECT_EQ(refused.motivo,
            "Sem Package.swift neste diretório. A medição não sobe a árvore para não testar outro pacote.");
}

TEST(MeasuredState, AnEmptyOriginIsNeverMeasurable) {
  // The constructor clears mensuravel for an empty origin, even when true is passed.
  const MeasuredState noOrigin(true, true, true, "");
  EXPECT_FALSE(noOrigin.mensuravel);
  EXPECT_FALSE(noOrigin.passou());

  // Only emptiness matters, so an origin made of spaces still counts.
  const MeasuredState blanks(true, true, true, "   ");
  EXPECT_TRUE(blanks.mensuravel);
  EXPECT_TRUE(blanks.passou());

  EXPECT_FALSE(MeasuredState(true, true, false, "swift test").passou());
  EXPECT_FALSE(MeasuredState(true, false, true, "swift test").passou());
  EXPECT_FALSE(MeasuredState(false, true, true, "swift build").passou());

  // Setting the fields directly bypasses the constructor, so mensuravel stays true. isMeasurable
  // still fails on the empty origin, and decidir treats the pair as not verifiable.
  MeasuredState setByHand;
  setByHand.compila = setByHand.testa = setByHand.mensuravel = true;
  EXPECT_FALSE(setByHand.passou());
  EXPECT_EQ(RepairCycle::decidir(setByHand, MeasuredState(true, true, true, "ok")).verdict,
            RepairVerdict::naoVerificavel);
}

TEST(RepairVerdict, RawTextsAndWhatEachOneMeans) {
  struct Case {
    RepairVerdict verdict;
    const char* raw;
    bool kept;
    bool review;
  };
  const Case cases[] = {
      {RepairVerdict::comprovado, "comprovado", true, false},
      {RepairVerdict::semEfeitoMedido, "semEfeitoMedido", true, true},
      {RepairVerdict::piorou, "piorou", false, true},
      {RepairVerdict::aindaFalha, "aindaFalha", false, true},
      {RepairVerdict::naoVerificavel, "naoVerificavel", false, true},
  };
  // The loop compares all[i] with cases[i] by position, so the table must follow the order that
  // allCases returns.
  const auto all = allCases<RepairVerdict>();
  ASSERT_EQ(all.size(), std::size(cases));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(all[i], c.verdict);
    EXPECT_EQ(rawValue(c.verdict), c.raw);
    EXPECT_EQ(fromRaw<RepairVerdict>(c.raw), c.verdict);
    EXPECT_EQ(manteveOPatch(c.verdict), c.kept) << c.raw;
    EXPECT_EQ(humanReviewRequired(c.verdict), c.review) << c.raw;
  }
  // Text lookup is case sensitive, so a capitalised name gives no verdict.
  EXPECT_EQ(fromRaw<RepairVerdict>("Comprovado"), std::nullopt);
}

TEST(RepairCycle, DecidesByTheTable) {
  const MeasuredState passes(true, true, true, "swift test");
  const MeasuredState testFails(true, false, true, "swift test");
  const MeasuredState buildFails(false, false, true, "swift build");
  const MeasuredState unmeasured(true, true, false, "swift test");
  const MeasuredState noOrigin(true, true, true, "");
  struct Case {
    const char* name;
    MeasuredState antes;
    MeasuredState depois;
    RepairAttempt expected;
  };
  // The rows follow verdictFor, which checks measurability first and then whether the earlier
  // state built and tested. For example, buildFails then testFails is still failing, so the patch
  // is reverted and reviewed. Passing twice keeps the patch but still asks for review.
  const Case cases[] = {
      {"fails then passes", buildFails, passes, {RepairVerdict::comprovado, false, false}},
      {"test fails then passes", testFails, passes, {RepairVerdict::comprovado, false, false}},
      {"build fails then a test fails", buildFails, testFails, {RepairVerdict::aindaFalha, true, true}},
      {"passes twice", passes, passes, {RepairVerdict::semEfeitoMedido, false, true}},
      {"passes then fails", passes, testFails, {RepairVerdict::piorou, true, true}},
      {"passes then stops building", passes, buildFails, {RepairVerdict::piorou, true, true}},
      {"after has no origin", passes, noOrigin, {RepairVerdict::naoVerificavel, true, true}},
      {"before not measurable", unmeasured, passes, {RepairVerdict::naoVerificavel, true, true}},
      {"not measurable beats a fix", buildFails, unmeasured, {RepairVerdict::naoVerificavel, true, true}},
      {"neither measurable", noOrigin, unmeasured, {RepairVerdict::naoVerificavel, true, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(RepairCycle::decidir(c.antes, c.depois), c.expected) << c.name;
}

}  // namespace
}  // namespace kv
