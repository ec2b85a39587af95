#pragma once
// The developer kit trusts no change it cannot measure. A verification plan
// says how a project directory is measured (build, then test) and refuses to
// climb to a parent package; the repair cycle compares the measured state
// before and after a patch and decides whether the patch stays and whether a
// human must review it. Running the commands is the caller's business.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kv/core/enum.hpp"

namespace kv {

struct VerificationPlan {
  std::vector<std::string> commands;  // run in order
  bool podeMedir = false;
  std::optional<std::string> motivo;  // why not, when podeMedir is false

  static constexpr std::string_view semPacote =
      "Sem Package.swift neste diretório. A medição não sobe a árvore para não testar outro pacote.";

  // Looks only at the directory it is told about, never at its parents.
  static VerificationPlan plano(bool diretorioContemPackageSwift);

  bool operator==(const VerificationPlan&) const = default;
};

struct MeasuredState {
  bool compila = false;
  bool testa = false;
  bool mensuravel = false;
  std::string origem;  // where the measurement came from (command output, directory)

  MeasuredState() = default;
  // A measurement with no origin is never measurable (an origin of blanks is an origin).
  MeasuredState(bool compila, bool testa, bool mensuravel, std::string origem);

  // Measurable needs an origin even when the fields were set one by one.
  bool isMeasurable() const { return mensuravel && !origem.empty(); }
  bool passou() const { return compila && testa && isMeasurable(); }

  bool operator==(const MeasuredState&) const = default;
};

enum class RepairVerdict { comprovado, semEfeitoMedido, piorou, aindaFalha, naoVerificavel };

template <>
struct EnumTraits<RepairVerdict> {
  static constexpr std::array entries = {
      std::pair{RepairVerdict::comprovado, std::string_view{"comprovado"}},
      std::pair{RepairVerdict::semEfeitoMedido, std::string_view{"semEfeitoMedido"}},
      std::pair{RepairVerdict::piorou, std::string_view{"piorou"}},
      std::pair{RepairVerdict::aindaFalha, std::string_view{"aindaFalha"}},
      std::pair{RepairVerdict::naoVerificavel, std::string_view{"naoVerificavel"}},
  };
};

// The patch stays only when it was proven or changed nothing measurable.
constexpr bool manteveOPatch(RepairVerdict verdict) {
  return verdict == RepairVerdict::comprovado || verdict == RepairVerdict::semEfeitoMedido;
}
// Only a proven repair goes without a human look.
constexpr bool humanReviewRequired(RepairVerdict verdict) { return verdict != RepairVerdict::comprovado; }

struct RepairAttempt {
  RepairVerdict verdict = RepairVerdict::naoVerificavel;
  bool revertido = true;
  bool humanReviewRequired = true;
  bool operator==(const RepairAttempt&) const = default;
};

namespace RepairCycle {

// Not measurable on either side wins over everything else; otherwise the
// verdict follows from whether each side builds and passes its tests.
RepairAttempt decidir(const MeasuredState& antes, const MeasuredState& depois);

}  // namespace RepairCycle

}  // namespace kv
