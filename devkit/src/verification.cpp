/*
 * Implements the plan choice, the origin rule for measurements and the repair verdict; decidir
 * derives one verdict and reads both flags of the attempt from it, so revertido and
 * humanReviewRequired always agree with manteveOPatch and humanReviewRequired for that verdict.
 */
#include "kv/devkit/verification.hpp"

namespace kv {

VerificationPlan VerificationPlan::plano(bool diretorioContemPackageSwift) {
  if (diretorioContemPackageSwift) return {{"swift build", "swift test"}, true, std::nullopt};
  return {{}, false, std::string(semPacote)};
}

// The emptiness test reads the parameter before it is moved into the member origem, which is
// declared last and so initialized last.
MeasuredState::MeasuredState(bool compila, bool testa, bool mensuravel, std::string origem)
    : compila(compila), testa(testa), mensuravel(mensuravel && !origem.empty()), origem(std::move(origem)) {}

namespace RepairCycle {

namespace {

RepairVerdict verdictFor(const MeasuredState& antes, const MeasuredState& depois) {
  if (!antes.isMeasurable() || !depois.isMeasurable()) return RepairVerdict::naoVerificavel;
  const bool passedBefore = antes.compila && antes.testa;
  const bool passesAfter = depois.compila && depois.testa;
  if (!passedBefore) return passesAfter ? RepairVerdict::comprovado : RepairVerdict::aindaFalha;
  return passesAfter ? RepairVerdict::semEfeitoMedido : RepairVerdict::piorou;
}

}  // namespace

RepairAttempt decidir(const MeasuredState& antes, const MeasuredState& depois) {
  const RepairVerdict verdict = verdictFor(antes, depois);
  return {verdict, !manteveOPatch(verdict), humanReviewRequired(verdict)};
}

}  // namespace RepairCycle

}  // namespace kv
