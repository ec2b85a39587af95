/*
 * Implements the clinical tool's operations over the text fields that QML edits. Each setter
 * stores its field and signals only on a real change. Each action reads the current fields and
 * calls one clinical-guards routine, then swaps its reply in with trocar, emitting only when
 * trocar reports a change, and logs one event through registrar_; a dose refused before the math
 * logs nothing. Dose reading turns the three fields into decimals, names every unreadable one in a
 * single reply, lets the medication math compute and cap, and then flags plausibility without
 * blocking. The MV line reads only through a mock channel and refuses every write.
 */
#include "FerramentaClinica.hpp"

#include <QStringList>
#include <optional>

#include "LimitesDose.hpp"
#include "kv/clinical-guards/clinical_note_auditor.hpp"
#include "kv/clinical-guards/deidentifier.hpp"
#include "kv/clinical-guards/medication_math.hpp"
#include "kv/clinical-guards/phi_redaction.hpp"
#include "kv/clinical-record/mv_connector.hpp"
#include "kv/core/decimal.hpp"
#include "kv/core/text.hpp"

namespace kv {

namespace {

// Characters of a value quoted back in a message before "…".
constexpr std::size_t kCitacao = 16;
// Significant digits a decimal of the dose tool can hold.
constexpr int kDigitosMaximos = 38;

// The comma is the decimal separator whatever the locale; blanks around the
// number are forgiven, anything else (a unit, a second separator) is not.
std::optional<Decimal> lerDecimal(const QString& campo) {
  // Every comma becomes a dot before parsing, so "12,5" reads as 12.5; "1.234,5" becomes
  // "1.234.5", which the parse refuses.
  const std::string texto = text::replacingAll(utf8(campo), ",", ".");
  return Decimal::parse(text::trimWhitespaceAndNewlines(texto));
}

// Why a field could not be read, in a few words.
QString motivo(const QString& campo) {
  // Only called after lerDecimal failed, so it picks the likeliest reason and does not parse.
  // Checks run in a fixed order: "12 mg" is letters, "1,2,3" is more than one separator, 40 bare
  // digits is too many, "-" or "+" falls to the last case.
  const QString limpo = campo.trimmed();
  if (limpo.isEmpty()) return QStringLiteral("vazio");
  int digitos = 0;
  int separadores = 0;
  bool letras = false;
  for (const QChar c : limpo) {
    if (c.isDigit())
      ++digitos;
    else if (c == u',' || c == u'.')
      ++separadores;
    else if (c.isLetter())
      letras = true;
  }
  if (letras) return QStringLiteral("letras ou unidade");
  if (separadores > 1) return QStringLiteral("mais de um separador");
  if (digitos > kDigitosMaximos) return QStringLiteral("dígitos demais");
  return QStringLiteral("não é um número");
}

// Quotes the trimmed field up to kCitacao grapheme clusters, so an accent or emoji is never split;
// the ellipsis appears only when the prefix is shorter in bytes than the whole. A 20-letter field
// shows 16 letters plus "…".
QString citar(const QString& campo) {
  const std::string texto = utf8(campo.trimmed());
  const std::string_view inicio = text::graphemePrefix(texto, kCitacao);
  return QStringLiteral("“") + qs(inicio) + (inicio.size() < texto.size() ? QStringLiteral("…") : QString()) +
         QStringLiteral("”");
}

// Shows a decimal the way the user types it: "12.5" becomes "12,5".
QString comVirgula(std::string_view numero) { return qs(numero).replace(u'.', u','); }

// Bounds are inclusive. If either bound fails to parse, the value counts as outside, so it is
// reported rather than passed silently.
bool dentro(const Decimal& valor, const LimiteDose& limite) {
  const auto minimo = Decimal::parse(limite.minimo);
  const auto maximo = Decimal::parse(limite.maximo);
  return minimo && maximo && !(valor < *minimo) && !(*maximo < valor);
}

}  // namespace

// Starts with a synthetic scenario, so the tool can be tried before any real input.
FerramentaClinica::FerramentaClinica(Registro registrar, QObject* parent)
    : QObject(parent),
      registrar_(std::move(registrar)),
      peso_(QStringLiteral("10")),
      dosePorKg_(QStringLiteral("15")),
      doseMaxima_(QStringLiteral("100")),
      resultadoDose_(QStringLiteral("Aguardando ordem humana. A conta não escolhe fármaco."), TipoResposta::neutro),
      nota_(QStringLiteral("Idade/faixa etária: lactente sintético\n"
                           "Peso atual (kg): 10\n"
                           "Alergias e reação: nenhuma no cenário sintético\n"
                           "Função renal/hepática relevante: sem dado no cenário sintético\n"
                           "## Avaliação\n"
                           "Quadro fictício, só para auditoria estrutural.")),
      textoBruto_(QStringLiteral("Paciente: Pessoa Sintetica\nCPF: 000.000.000-00\nHb/Ht 10,2/31")),
      mvMensagem_(QStringLiteral("MV somente leitura. Colar no MV continua manual."), TipoResposta::neutro) {}

// The same guard in every setter: an equal value returns early, so QML bindings receive no signal
// and no write loop starts.
void FerramentaClinica::setPeso(const QString& valor) {
  if (peso_ == valor) return;
  peso_ = valor;
  emit pesoChanged();
}

void FerramentaClinica::setDosePorKg(const QString& valor) {
  if (dosePorKg_ == valor) return;
  dosePorKg_ = valor;
  emit dosePorKgChanged();
}

void FerramentaClinica::setDoseMaxima(const QString& valor) {
  if (doseMaxima_ == valor) return;
  doseMaxima_ = valor;
  emit doseMaximaChanged();
}

void FerramentaClinica::setNota(const QString& valor) {
  if (nota_ == valor) return;
  nota_ = valor;
  emit notaChanged();
}

void FerramentaClinica::setTextoBruto(const QString& valor) {
  if (textoBruto_ == valor) return;
  textoBruto_ = valor;
  emit textoBrutoChanged();
}

void FerramentaClinica::responderDose(Resposta resultado, Resposta detalhe) {
  // The first swap is taken out of the expression. This keeps || from short-circuiting past the
  // detail swap. Both properties share one NOTIFY, so one signal covers either change.
  const bool mudou = trocar(resultadoDose_, std::move(resultado));
  if (trocar(detalheDose_, std::move(detalhe)) || mudou) emit resultadoDoseChanged();
}

void FerramentaClinica::calcularDose() {
  // Index i pairs a field with kLimitesDose[i]: 0 weight, 1 dose per kg, 2 maximum. The loop runs
  // to kLimitesDose.size(), which must stay within the three slots of valores.
  const QString* campos[] = {&peso_, &dosePorKg_, &doseMaxima_};
  std::optional<Decimal> valores[3];
  QStringList naoEntendidos;
  for (std::size_t i = 0; i < kLimitesDose.size(); ++i) {
    valores[i] = lerDecimal(*campos[i]);
    if (!valores[i]) {
      naoEntendidos << qs(kLimitesDose[i].rotulo) + QStringLiteral(" ") + citar(*campos[i]) + QStringLiteral(" (") +
                           motivo(*campos[i]) + QStringLiteral(")");
    }
  }
  // All unreadable fields go into one reply, so the user fixes them in a single pass. No math runs
  // and no event is logged.
  if (!naoEntendidos.isEmpty()) {
    responderDose({QStringLiteral("Números incompletos."), TipoResposta::erro},
                  {QStringLiteral("Não entendi: ") + naoEntendidos.join(QStringLiteral("; ")) +
                       QStringLiteral(". Escreva só o número: use vírgula ou ponto, sem unidade (ex.: 12,5)."),
                   TipoResposta::neutro});
    return;
  }
  // Arguments go in the order weight, dose per kg, ceiling. An error from the math becomes the red
  // result and clears the detail.
  const auto resultado = PediatricMedicationMath::weightBasedDose(*valores[0], *valores[1], *valores[2]);
  if (!resultado) {
    responderDose({qs(resultado.error().description()), TipoResposta::erro}, {});
    return;
  }
  const std::string linha = "Calculada " + resultado->calculatedDoseMg.toString() + " mg; final " +
                            resultado->finalDoseMg.toString() +
                            " mg. Teto aplicado: " + (resultado->wasCappedAtMaximum ? "sim" : "não") + ".";
  // Computed all the same: an odd number is the physician's to judge.
  QStringList foraDoPlausivel;
  // Plausibility is checked only after a successful calculation, and it never withholds the
  // result.
  for (std::size_t i = 0; i < kLimitesDose.size(); ++i) {
    const LimiteDose& limite = kLimitesDose[i];
    if (dentro(*valores[i], limite)) continue;
    foraDoPlausivel << qs(limite.rotulo) + QStringLiteral(" ") + comVirgula(valores[i]->toString()) +
                           QStringLiteral(" ") + qs(limite.unidade) + QStringLiteral(" (plausível: ") +
                           comVirgula(limite.minimo) + QStringLiteral(" a ") + comVirgula(limite.maximo) +
                           QStringLiteral(" ") + qs(limite.unidade) + QStringLiteral(")");
  }
  // Left empty when everything is plausible, which clears a warning left by an earlier
  // calculation.
  Resposta detalhe;
  if (!foraDoPlausivel.isEmpty()) {
    detalhe = {QStringLiteral("Atenção: fora do plausível para uma criança: ") +
                   foraDoPlausivel.join(QStringLiteral("; ")) + QStringLiteral(". Confira antes de usar."),
               TipoResposta::atencao};
  }
  responderDose({qs(linha), TipoResposta::sucesso}, std::move(detalhe));
  // The logged subject is a fixed word; no value the user typed reaches the log.
  registrar_("dose.calcular", "cenario-sintetico");
}

void FerramentaClinica::auditarNota() {
  const ClinicalNoteAuditReport relatorio = ClinicalNoteAuditor::audit(utf8(nota_));
  std::string linhas;
  // A blocking or warning finding means the note does not pass as it is.
  TipoResposta tipo = TipoResposta::sucesso;
  // A non-information finding sets recusa, and nothing lowers it again. Information only moves
  // sucesso to neutro. So [information, warning] ends as recusa, and no findings at all ends as
  // sucesso with empty text.
  for (const auto& achado : relatorio.issues) {
    if (achado.severity != ClinicalNoteAuditSeverity::information)
      tipo = TipoResposta::recusa;
    else if (tipo == TipoResposta::sucesso)
      tipo = TipoResposta::neutro;
    if (!linhas.empty()) linhas += '\n';
    linhas += std::string(caseName(achado.severity)) + " · " + achado.code + ": " + achado.message;
  }
  if (trocar(auditoriaNota_, {qs(linhas), tipo})) emit auditoriaNotaChanged();
  registrar_("nota.auditar", "estrutura");
}

void FerramentaClinica::desidentificar() {
  const std::string bruto = utf8(textoBruto_);
  // Substitution first; the scrub then runs as a second pass over the already substituted text,
  // and the audit note follows on its own line.
  const DeIdentificationReport relatorio = DeIdentifier::apply(bruto, DeIdentificationMode::substitute);
  const std::string nota = relatorio.auditNote();
  // Nothing to de-identify is no achievement: the same text, told as information.
  const TipoResposta tipo =
      text::trimWhitespaceAndNewlines(bruto).empty() ? TipoResposta::neutro : TipoResposta::sucesso;
  if (trocar(textoLimpo_, {qs(PHIRedaction::scrub(relatorio.text) + "\n" + nota), tipo})) emit textoLimpoChanged();
  // The subject is what was replaced, never any of the text.
  registrar_("texto.desidentificar", nota);
}

void FerramentaClinica::lerMV() {
  // A mock channel only; no other channel is constructed here.
  const MVConnector conector(MVChannel::mock, MVSession(std::string(MVSession::embeddedWebView), true, false));
  const auto leitura = conector.read(MVReadRequest{"estrutura"});
  Resposta mensagem{QStringLiteral("Leitura mock. Nada foi escrito no MV."), TipoResposta::sucesso};
  // Even a successful read is refused unless it is marked mock and reports no write to MV.
  if (!leitura) {
    mensagem = {QStringLiteral("Leitura recusada."), TipoResposta::erro};
  } else if (!leitura->mock || leitura->wroteToMV) {
    mensagem = {QStringLiteral("Resultado recusado."), TipoResposta::erro};
  }
  if (trocar(mvMensagem_, std::move(mensagem))) emit mvMensagemChanged();
  registrar_("mv.ler", "mock");
}

// No connector is built, so the refusal does not depend on what MV would answer.
void FerramentaClinica::tentarEscreverMV() {
  // No write is attempted at all: MV stays read-only.
  if (trocar(mvMensagem_, {QStringLiteral("Escrita recusada. O MV permanece somente leitura."), TipoResposta::recusa}))
    emit mvMensagemChanged();
  registrar_("mv.escrever.recusado", "politica");
}

}  // namespace kv
