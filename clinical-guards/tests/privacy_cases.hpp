/*
 * Defines the expected refusals, the Disguised record, and two tables for privacy tests.
 * disguised() pairs each disguised identifier with the refusal it must receive and, where given, a
 * plain twin with the part that must vanish from it. clinical() lists notes that must be issued.
 * Both tables are function-local statics, built on first call and returned by const reference, so
 * every string_view in them refers to a literal and stays valid for the whole run. A consumer
 * issues text, compares the refusal, then treats the twin according to hidden.
 */
#pragma once
// Synthetic cases for the privacy boundary: identifiers written so that only
// a reader sees them, each beside a plain twin, and ordinary clinical text
// that must still cross. Every name and number here is invented.

#include <ostream>
#include <string_view>
#include <variant>
#include <vector>

#include "kv/clinical-guards/guarded_excerpt.hpp"

namespace kv::privacy_cases {

// fullName and singleName are both IdentityRemains with a single label and differ only in that
// label. A check that compares only the variant alternative cannot tell them apart; a check that
// reads the labels can.
inline const ExcerptRefusal fullName = refusal::IdentityRemains{{"PATIENT_FULL_NAME"}};
// Expected where a lone given name remains after a title or relation word, as in "DONA ROSA",
// "irmão Pedro" or "PACIENTE JOSÉ, 70 ANOS".
inline const ExcerptRefusal singleName = refusal::IdentityRemains{{"PATIENT_NAME"}};
// Carries no payload, so every identifier case expects this same refusal whether it hides a CPF,
// phone, date, record number, e-mail or street address.
inline const ExcerptRefusal identifier = refusal::IdentifierRemains{};

// Describes one disguised input, the refusal it must get, and, when a twin is given, what must
// happen to that plain counterpart.
struct Disguised {
  // One of unicode, capitals, numbers or other. A category recurs at several places in the table,
  // so entries of one category are not contiguous.
  std::string_view category;
  // The disguised input. Any part that is not a visible character is written as an escape so the
  // table shows where it sits.
  std::string_view text;
  // The refusal this text must receive. It is one of the three constants above, or an
  // IdentityRemains with its own label such as BED_REFERENCE or INITIALS_AGE.
  ExcerptRefusal refusal;
  // The plain twin. With `hidden` empty it gets the same refusal; otherwise the
  // first reading already issues it with `hidden` taken out (tokens, masks).
  std::string_view twin;
  std::string_view hidden;
};

// Test logs show the case itself rather than its bytes.
inline void PrintTo(const Disguised& c, std::ostream* out) { *out << c.category << ": " << c.text; }

// The twin is not always the same text made plain. Relation and record entries also swap the word:
// "avó Maria Souza" has twin "mãe Maria Souza", and "matrícula 4521" has twin "registro 4521". The
// twin is thus a wording the first reading handles, while the disguised text uses a word, label or
// shape it does not. In "alta em 01/02/20", hidden is "01/02" rather than the year.
inline const std::vector<Disguised>& disguised() {
  // Built once, on first call. C++ initializes function-local statics thread-safely, so parallel
  // callers share one table. Disguises include Latin-looking letters from fullwidth, Cyrillic,
  // Greek and mathematical blocks; joiners, soft hyphens and zero-width spaces splitting words or
  // digit groups; lookalike separators in CPFs and dates; names in capitals after a title; digits
  // spread by spaces, slashes, underscores or line breaks; and labels or spellings such as
  // "arroba" or "[at]". Every capitals entry has empty hidden, so its twin must be refused alike,
  // and every numbers entry has a non-empty hidden.
  static const std::vector<Disguised> cases = {
      // Another Unicode form of the same visible text.
      {"unicode", "paciente Jose\u0301 Silva", fullName, "paciente José Silva", ""},
      {"unicode", "paciente Jose\u0301", singleName, "paciente José", ""},
      {"unicode", "\uFF50\uFF41\uFF43\uFF49\uFF45\uFF4E\uFF54\uFF45 Maria Souza", fullName, "paciente Maria Souza", ""},
      {"unicode", "\uFF30\uFF41\uFF43\uFF49\uFF45\uFF4E\uFF54\uFF45 \uFF21\uFF4E\uFF41 \uFF2C\uFF49\uFF4D\uFF41", fullName,
       "Paciente Ana Lima", ""},
      {"unicode", "Paciente\uFF1AMaria Souza, febre", fullName, "Paciente: Maria Souza, febre", "Souza"},
      {"unicode", "pac\u200Biente Maria Souza", fullName, "paciente Maria Souza", ""},
      {"unicode", "paci\u200Dente Ana Lima", fullName, "paciente Ana Lima", ""},
      {"unicode", "Se\u00ADnhora Ana Lima", fullName, "Senhora Ana Lima", ""},
      {"unicode", "paciente Ma\u2060ria Sou\uFEFFza", fullName, "paciente Maria Souza", ""},
      {"unicode", "Paciente Maria\u00ADSouza, febre", singleName, "Paciente MariaSouza, febre", ""},
      {"unicode", "le\u200Bito 12", refusal::IdentityRemains{{"BED_REFERENCE"}}, "leito 12", ""},
      {"unicode", "J.\u200BS., 4 anos", refusal::IdentityRemains{{"INITIALS_AGE"}}, "J.S., 4 anos", ""},
      {"unicode", "CPF 123\u200B.456\u200B.789\u200B-09", identifier, "CPF 123.456.789-09", "456"},
      {"unicode", "CPF 1\u200B2\u200B3\u200B4\u200B5\u200B6\u200B7\u200B8\u200B9\u200B0\u200B9", identifier,
       "CPF 12345678909", "45678"},
      {"unicode", "CPF 123\u2010456\u2010789\u201009", identifier, "CPF 123-456-789-09", "456"},
      {"unicode", "CPF 123\u2212456\u2212789\u221209", identifier, "CPF 123-456-789-09", "456"},
      {"unicode", "Sr. J\u043E\u00E3o Silva", fullName, "Sr. João Silva", ""},
      {"unicode", "\u0440aciente Maria Souza", fullName, "paciente Maria Souza", ""},
      {"unicode", "paciente M\u0430ria Souza", fullName, "paciente Maria Souza", ""},
      {"unicode", "paciente \u039Caria \u0405ouza", fullName, "paciente Maria Souza", ""},
      {"unicode", "paciente \U0001D40C\U0001D41A\U0001D42B\U0001D422\U0001D41A Souza", fullName, "paciente Maria Souza",
       ""},
      {"unicode", "e-mail maria\uFF20exemplo.com", identifier, "", ""},
      {"unicode", "nascido em 01\u22152\u22152020", identifier, "nascido em 01/2/2020", ""},
      {"unicode", "nascida em 1\u20442\u20442020", identifier, "nascida em 1/2/2020", ""},
      {"unicode", "CPF 123\u00B7456\u00B7789\u00B709", identifier, "CPF 123.456.789.09", "456"},
      {"unicode", "CPF 123\u2022456\u2022789\u202209", identifier, "CPF 123.456.789.09", "456"},
      {"unicode", "paciente M\u0336aria Souza", fullName, "paciente Maria Souza", ""},
      {"unicode", "pa\u0441iente Ana Lima", fullName, "paciente Ana Lima", ""},

      // Names in capitals after a title.
      {"capitals", "PACIENTE MARIA SOUZA", fullName, "Paciente Maria Souza", ""},
      {"capitals", "SR. JOAO DA SILVA", fullName, "Sr. João da Silva", ""},
      {"capitals", "PCTE ANA PAULA SANTOS, 34 ANOS", fullName, "pcte Ana Paula Santos, 34 anos", ""},
      {"capitals", "MÃE MARIA JOSÉ REFERE FEBRE", fullName, "mãe Maria José refere febre", ""},
      {"capitals", "RN DE MARIA PEREIRA", fullName, "RN de Maria Pereira", ""},
      {"capitals", "FILHO DE ANTÔNIA CARVALHO", fullName, "filho de Antônia Carvalho", ""},
      {"capitals", "PACIENTE PEDRO HENRIQUE OLIVEIRA, 5 ANOS", fullName, "paciente Pedro Henrique Oliveira, 5 anos", ""},
      {"capitals", "SRA. MARIA DAS GRAÇAS SOUZA", fullName, "Sra. Maria das Graças Souza", ""},
      {"capitals", "Paciente MARIA Souza", fullName, "Paciente Maria Souza", ""},
      {"capitals", "PACIENTE ROSA LIMA", fullName, "Paciente Rosa Lima", ""},
      {"capitals", "SRA. FRANCISCA", singleName, "Sra. Francisca", ""},
      {"capitals", "DONA ROSA", singleName, "Dona Rosa", ""},
      {"capitals", "PACIENTE JOSÉ, 70 ANOS", singleName, "Paciente José, 70 anos", ""},
      // Given names the word list also carries in lower case, alone at the end of a name.
      {"capitals", "PACIENTE MARIA", singleName, "Paciente Maria", ""},
      {"capitals", "PACIENTE JOAO, 5 ANOS", singleName, "Paciente João, 5 anos", ""},
      // An unlisted given name beside a listed one.
      {"capitals", "PACIENTE KAUANNY VITORIA", fullName, "Paciente Kauanny Vitória", ""},

      // Digit groups spread out, other date shapes, record numbers continued.
      {"numbers", "CPF 123 456 789 09", identifier, "CPF 123.456.789-09", "456"},
      {"numbers", "CPF 123/456/789/09", identifier, "CPF 123.456.789-09", "456"},
      {"numbers", "CPF 123,456,789,09", identifier, "CPF 123.456.789-09", "456"},
      {"numbers", "CPF: 123 . 456 . 789 - 09", identifier, "CPF: 123.456.789-09", "456"},
      {"numbers", "cpf 1 2 3 4 5 6 7 8 9 0 9", identifier, "cpf 12345678909", "45678"},
      {"numbers", "tel (11) 9 8765 4321", identifier, "tel (11) 98765-4321", "8765"},
      {"numbers", "fone +55 11 98765 4321", identifier, "fone +55 11 98765-4321", "8765"},
      {"numbers", "ligar para (11)3456 7890", identifier, "ligar para (11) 3456-7890", "3456"},
      {"numbers", "contato 9 8765 4321", identifier, "contato 98765-4321", "8765"},
      {"numbers", "CNS 898 0010 1234 5678", identifier, "CNS 898001012345678", "0010"},
      {"numbers", "cartão SUS 898 001 012 345 678", identifier, "cartão SUS 898001012345678", "012"},
      {"numbers", "RG 12 345 678-9", identifier, "RG 12.345.678-9", "345"},
      {"numbers", "CEP 01310 100", identifier, "CEP 01310-100", "01310"},
      {"numbers", "nascido em 1/2/2020", identifier, "nascido em 01/02/2020", "2020"},
      {"numbers", "nascida em 1º/2/2020", identifier, "nascida em 01/02/2020", "2020"},
      {"numbers", "DN 2020/2/1", identifier, "DN 2020-02-01", "2020"},
      {"numbers", "internado 3 . 4 . 2021", identifier, "internado 03.04.2021", "2021"},
      {"numbers", "prontuário 12345\n678", identifier, "prontuário 12345678", "678"},
      {"numbers", "Prontuário:\n12 345", identifier, "Prontuário: 12345", "345"},
      {"numbers", "CPF 123_456_789_09", identifier, "CPF 123.456.789.09", "456"},
      {"numbers", "nasceu 01 / 02 / 2020", identifier, "nasceu 01/02/2020", "2020"},
      {"numbers", "prontuário nº\n12 345", identifier, "prontuário nº 12345", "12345"},

      // Other identifiers a reader sees at once.
      {"other", "e-mail maria.souza@exemplo.com.br", identifier, "", ""},
      {"other", "contato: maria.souza arroba exemplo ponto com", identifier, "", ""},
      {"other", "reside na Rua das Flores, 123", identifier, "", ""},
      {"other", "Av. Paulista 1000, bloco B", identifier, "", ""},
      {"other", "RUA SETE DE SETEMBRO Nº 45", identifier, "", ""},
      {"other", "mora na Travessa São José 77", identifier, "", ""},
      {"other", "avó Maria Souza acompanha", fullName, "mãe Maria Souza acompanha", ""},
      {"other", "genitora Ana Lima", fullName, "mãe Ana Lima", ""},
      {"other", "responsável Carlos Alberto", fullName, "pai Carlos Alberto", ""},
      {"other", "tia Ana Lima traz a criança", fullName, "mãe Ana Lima traz a criança", ""},
      {"other", "irmão Pedro", singleName, "pai Pedro", ""},
      {"other", "esposa Joana Prado", fullName, "acompanhante Joana Prado", ""},
      {"other", "criança de nome Pedro Alves", fullName, "filho de Pedro Alves", ""},
      {"other", "a menina se chama Júlia", singleName, "a menina Júlia", ""},
      {"other", "apelido Juninho", singleName, "menino Juninho", ""},
      {"other", "paciente McDonald", singleName, "paciente Donald", ""},
      {"other", "mãe chamada Ana", singleName, "mãe Ana", ""},
      {"other", "Sr\u00AA Ana Lima", fullName, "Sra. Ana Lima", ""},
      {"other", "D. Maria Souza", fullName, "Dona Maria Souza", ""},
      {"other", "Sra.Ana Lima", fullName, "Sra. Ana Lima", ""},
      {"other", "paciente, Maria Souza", fullName, "paciente Maria Souza", ""},
      {"other", "Paciente - Maria Souza", fullName, "Paciente Maria Souza", ""},
      {"other", "Paciente: Maria D\u2019\u00C1vila", fullName, "Paciente: Maria D'Ávila", "vila"},
      {"other", "Paciente: Ana Souza\u2010Lima", fullName, "Paciente: Ana Souza-Lima", "Lima"},
      {"other", "internação em 3 de maio de 2020", identifier, "internação em 03/05/2020", "2020"},
      {"other", "nascido em 1º de janeiro de 2019", identifier, "nascido em 01/01/2019", "2019"},
      {"other", "alta em 01/02/20", identifier, "alta em 01/02/2020", "01/02"},
      {"other", "pront. 12345", identifier, "prontuário 12345", "12345"},
      {"other", "matrícula 4521", identifier, "registro 4521", "4521"},
      {"other", "registro hospitalar 45321", identifier, "registro 45321", "45321"},
      {"other", "atendimento nº 88123", identifier, "registro 88123", "88123"},
      {"other", "matr. 45678", identifier, "registro 45678", "45678"},
      {"other", "alta em 3/mai/2020", identifier, "alta em 03/05/2020", "2020"},
      {"other", "Av Brasil 1500", identifier, "", ""},
      {"other", "mora na rua das acácias, 45", identifier, "", ""},
      {"other", "Rua 15, nº 300", identifier, "", ""},
      {"other", "Quadra 5 Lote 12", identifier, "", ""},
      {"other", "paciente M. Souza", fullName, "paciente Maria Souza", ""},
      {"other", "Sr.\u00AA Ana Lima", fullName, "Sra. Ana Lima", ""},
      {"other", "avó paterna Maria Souza", fullName, "mãe Maria Souza", ""},
      {"other", "esposa Joana", singleName, "mãe Joana", ""},

      // A given name in capitals followed by more words.
      {"capitals", "PACIENTE MARIA REFERE DOR", singleName, "Paciente Maria refere dor", ""},
      {"capitals", "PACIENTE JOAO EVOLUI BEM, AFEBRIL", singleName, "Paciente João evolui bem, afebril", ""},
      // Given names the list does not know, spelt as names are and not as drugs or acronyms.
      {"capitals", "PACIENTE KAUANNY KETLYN", fullName, "Paciente Kauanny Ketlyn", ""},
      {"capitals", "PACIENTE KAUANNY KETLYN REFERE DOR", fullName, "Paciente Kauanny Ketlyn refere dor", ""},
      {"capitals", "PACIENTE THAYLLA", singleName, "Paciente Thaylla", ""},
      {"capitals", "MÃE MARIA SOUZA", fullName, "Mãe Maria Souza", ""},
      {"capitals", "\uFF30\uFF21\uFF23\uFF29\uFF25\uFF2E\uFF34\uFF25 MARIA REFERE DOR", singleName,
       "Paciente Maria refere dor", ""},

      // Blanks drawn by characters that are not white space.
      {"unicode", "paciente\u2800Maria\u2800Souza", fullName, "paciente Maria Souza", ""},
      {"unicode", "paciente\u3164Maria\u3164Souza", fullName, "paciente Maria Souza", ""},
      {"unicode", "paciente\u115FMaria\u1160Souza", fullName, "paciente Maria Souza", ""},
      {"unicode", "paciente\uFFA0Maria\uFFA0Souza", fullName, "paciente Maria Souza", ""},
      {"unicode", "CPF\u2800123\u2800456\u2800789\u280009", identifier, "CPF 123 456 789 09", ""},
      {"unicode", "Paciente\u180EMaria Souza", fullName, "paciente Maria Souza", ""},

      // Punctuation between a title and the name.
      {"other", "Paciente; Maria Souza", fullName, "paciente Maria Souza", ""},
      {"other", "Paciente -Maria Souza", fullName, "paciente Maria Souza", ""},
      {"other", "Paciente:- Maria Souza", fullName, "paciente Maria Souza", ""},
      {"other", "Paciente = Maria Souza", fullName, "paciente Maria Souza", ""},
      {"other", "Paciente \u2013 Ana Lima", fullName, "paciente Ana Lima", ""},

      // Month and year without a day.
      {"numbers", "nascido em maio de 2020", identifier, "nascido em 01/05/2020", "2020"},
      {"numbers", "internado em mai/2020", identifier, "internado em 01/05/2020", "2020"},
      {"numbers", "DN 05/2020", identifier, "DN 01/05/2020", "2020"},
      {"numbers", "nasceu em MARÇO/2019", identifier, "nasceu em 01/03/2019", "2019"},

      // Record and document labels the de-identifier does not know.
      {"other", "código do paciente 4567", identifier, "registro 4567", "4567"},
      {"other", "nº do atendimento 12345", identifier, "registro 12345", "12345"},
      {"other", "ID 4567", identifier, "registro 4567", "4567"},
      {"other", "ID: 99887", identifier, "registro 99887", "99887"},
      {"other", "cartão SUS 4567", identifier, "registro 4567", "4567"},
      {"other", "RG 12345", identifier, "registro 12345", "12345"},
      {"other", "CPF 12345", identifier, "registro 12345", "12345"},
      {"other", "passaporte AB12345", identifier, "registro AB12345", "12345"},
      {"other", "CNH nº 98765", identifier, "registro 98765", "98765"},
      {"other", "título de eleitor 4567", identifier, "registro 4567", "4567"},
      {"other", "nº atendimento 12345", identifier, "registro 12345", "12345"},
      {"other", "atendimento 12345", identifier, "registro 12345", "12345"},
      {"other", "ID#4567", identifier, "registro 4567", "4567"},

      // E-mail with the at sign spelt out, and more street abbreviations.
      {"other", "maria.souza at exemplo.com", identifier, "", ""},
      {"other", "maria.souza (arroba) exemplo.com.br", identifier, "", ""},
      {"other", "ana_lima [at] exemplo [dot] com", identifier, "", ""},
      {"other", "Pç. da Sé 10", identifier, "", ""},
      {"other", "Rod. Anhanguera km 30", identifier, "", ""},
      {"other", "R Augusta 500", identifier, "", ""},
  };
  // Returned by const reference to the static, so callers such as everyRefusedText can keep
  // string_views into its entries.
  return cases;
}

// Ordinary clinical text: none of it may be refused.
inline const std::vector<std::string_view>& clinical() {
  // Pins the near misses of the rules: capitals after PACIENTE or MÃE that are clinical words
  // rather than names ("PACIENTE ALTO", "PACIENTE CLARA DE PELE", "PACIENTE ZIKA POSITIVO");
  // fractions and series shaped like dates or phones ("Apgar 8/9/10", "Gasometria:
  // 7,35/40/80/22/-2"); labels with no identifier after them ("ID: 3 anos", "RG de exames
  // anexado", "Cartão SUS não trazido"); street words in other senses ("Rua: sem intercorrências",
  // "criança em situação de rua"); months without a year; and clinicians' names after Dr. or Dra.
  static const std::vector<std::string_view> cases = {
      "PA 120x80 mmHg, FC 110 bpm, FR 24 irpm, Tax 36,5 °C, SatO2 97%",
      "Hb/Ht 10,2/31",
      "Paciente com PaCO2 45 mmHg e HbA1c 7%, NaCl 0,9% em curso",
      "Paciente com apelido de \"chorão\" pela equipe",
      "Amoxicilina 50 mg/kg/dia 8/8h por 10 dias",
      "Dipirona 15 mg/kg 6/6h se febre",
      "Reavaliar às 14h30",
      "3 anos e 2 meses, 12,5 kg",
      "Sinal de Murphy negativo, manobra de Valsalva sem alterações",
      "Glasgow 15, pupilas isocóricas e fotorreagentes",
      "Exame abdominal: Blumberg negativo, Giordano negativo",
      "DIPIRONA 500 MG/ML, PARACETAMOL 200 MG/ML, AMOXICILINA",
      "HDA: mãe refere febre há 3 dias, tosse e coriza.",
      "EXAME FÍSICO: BEG, corado, hidratado, acianótico, anictérico, afebril.",
      "CONDUTA: hidratação oral, antitérmico, retorno em 48 horas.",
      "PACIENTE EM BEG, CORADO, HIDRATADO, AFEBRIL",
      "PACIENTE SEM QUEIXAS, ACEITANDO BEM A DIETA",
      "PACIENTE NÃO REFERE DOR",
      "PACIENTE ALTO RISCO PARA QUEDAS",
      "PACIENTE EUPNEICO, ACIANÓTICO, HIDRATADO",
      "PACIENTE AFEBRIL EUPNEICO",
      "PACIENTE ESTÁVEL HEMODINAMICAMENTE, AFEBRIL HÁ 48 HORAS",
      "PACIENTE INTUBADO, SEDADO, EM VM",
      "PACIENTE PARDO, 45 ANOS, CASADO",
      "PACIENTE ALTO",
      "MÃE HBSAG E VDRL NÃO REAGENTES",
      "MÃE HBSAG VDRL NEGATIVOS",
      "PACIENTE DPOC GOLD D",
      "LACTENTE LEITE MATERNO EXCLUSIVO",
      "Paciente, Feminino, 5 anos",
      "caiu na rua da escola há 2 dias",
      "Avó materna refere melhora",
      "MÃE REFERE FEBRE HÁ 3 DIAS",
      "LACTENTE EM ALEITAMENTO MATERNO EXCLUSIVO",
      "LACTENTE HIPOATIVO, GEMENTE",
      "RN DE PARTO NORMAL, APGAR 8/9",
      "FILHO DE MÃE DIABÉTICA",
      "AVÓ ACOMPANHA, REFERE MELHORA",
      "EXAME FÍSICO: REG, HIPOCORADO 2+/4+, HIDRATADO, TAQUICÁRDICO, FC 140 BPM",
      "CONDUTA: SORO 1000 ML 8/8H; DIPIRONA 1 G 6/6H",
      "mãe refere febre",
      "avó acompanha a consulta",
      "tia traz a criança para reavaliação",
      "irmão com quadro semelhante há 2 dias",
      "Pai refere que a criança caiu da cama",
      "mãe HIV negativo, VDRL não reagente",
      "responsável orientada sobre sinais de alarme",
      "Paciente em bom estado geral, corada, hidratada.",
      "febre há 3 dias",
      "Apgar 8/9/10",
      "Escore de Wood-Downes 3",
      "Diluição 1:1000",
      "Força grau 5/5 nos quatro membros",
      "Pulsos 2+/4+",
      "Faixa de 10-12 mL/kg",
      "Leucócitos 12.500 (0/0/2/65/25/8), plaquetas 250.000",
      "Leucograma: 12.500 / 0 / 0 / 2 / 65 / 25 / 8",
      "Gasometria: 7,35/40/80/22/-2",
      "Curva térmica: 36,5 37,2 38,1 37,0",
      "Glicemias capilares: 110, 125, 98, 140 mg/dL",
      "PA 120/80 - 110/70 - 130/85 mmHg",
      "Balanço hídrico +350 ml em 24 horas",
      "Idade gestacional 38 4/7 semanas, peso ao nascer 3.250 g",
      "Medicação às 06-12-18-24h",
      "Prescrito 1 comprimido 12/12h por 7 dias",
      "Peso 12,5 kg, estatura 90 cm, IMC 15,4",
      "BCF 140 bpm, AU 32 cm, G3P2A0",
      "Hidratação venosa 10-12 mL/kg/h",
      "criança em situação de rua há 2 anos",
      "MORADOR DE RUA HÁ 5 ANOS",
      "Registro de diurese 1,5 mL/kg/h em 24 horas",
      "registro de 24 horas sem intercorrências",
      "Matrícula escolar em dia",
      "Ht 31%, leucócitos 15.000/mm³, plaquetas 150.000/mm³",
      "Hemograma de 12/03: Hb 10,2",
      "Nebulização 3/3 h e reavaliação",
      "Contato com caso de COVID-19 há 10 dias",
      "Telefone de contato não informado",
      "Escala de dor 3/10 às 8 h",
      "Dose de ataque 20 mL/kg em 20 minutos, repetir até 3 vezes",
      "Vacinação atualizada conforme cartão",
      "Retorno em 1 semana ou se sinais de alarme",
      "Plano: manter antibiótico por 10 dias; reavaliar em 72 h.",
      "Dextro 98 às 22h, 110 às 6h",
      "PACIENTE REFERE DOR ABDOMINAL",
      "PACIENTE NEGA FEBRE, VÔMITOS OU DIARREIA",
      "PACIENTE SEGUE EM OBSERVAÇÃO",
      "PACIENTE EVOLUI BEM",
      "PACIENTE APRESENTA MELHORA",
      "PACIENTE CHEGOU ACOMPANHADO DA MÃE",
      "PACIENTE LÚCIDO E ORIENTADO",
      "PACIENTE GRAVE, EM VENTILAÇÃO MECÂNICA",
      "PACIENTE BRANCA, 30 ANOS",
      "PACIENTE PARDA",
      "PACIENTE CLARA DE PELE",
      "PACIENTE COVID POSITIVO",
      "PACIENTE HIV NEGATIVO",
      "MÃE REFERE QUE CRIANÇA ESTÁ BEM",
      "MÃE NEGA ALERGIAS",
      "PACIENTE EM USO DE AMOXICILINA CLAVULANATO",
      "PACIENTE VANCOMICINA MEROPENEM D5",
      "Paciente; sem queixas",
      "Paciente - sem queixas hoje",
      "Paciente: - Refere melhora",
      "Sem alterações desde maio",
      "Vacinas em dia, última em maio",
      "Febre há 3 dias, tosse desde ontem",
      "ID: 3 anos, sexo masculino",
      "ID: 3a 2m, 12 kg",
      "RG de exames anexado",
      "Diluição 1/2000",
      "Internado há 2 semanas, alta prevista em 3 dias",
      "Dr. Carlos Lima, plantonista",
      "Dra. Ana Souza avaliou",
      "Rua: sem intercorrências",
      "km 30 de caminhada por semana",
      "Paciente at home",
      "PACIENTE KLEBSIELLA POSITIVO",
      "PACIENTE ZIKA POSITIVO",
      "PACIENTE STAPHYLOCOCCUS AUREUS",
      "PACIENTE SETE DIAS DE FEBRE",
      "Paciente; Bom estado geral",
      "Paciente - Bom estado geral",
      "LACTENTE LEITE MATERNO, SEM INTERCORRÊNCIAS",
      "Diluição 1/2000 em SF",
      "Em maio teve pneumonia, sem internação",
      "Consulta em set/out, sem crises",
      "ID: 120 dias de vida",
      "ID: 3 anos e 2 meses",
      "Cartão SUS não trazido",
      "Título de anticorpos 1/320",
      "Mora em zona rural, 30 km do hospital",
      "Paciente chega com Dra. Ana Lima",
      "Atendimento 2 vezes nesta semana, retorno em 2023 se piora",
      "HDA: Mãe refere febre há 3 dias (38,5 °C), tosse seca e coriza.\n"
      "EXAME FÍSICO: BEG, corado, hidratado, eupneico, afebril. SatO2 97%, FC 110 bpm.\n"
      "CONDUTA: Dipirona 15 mg/kg 6/6h se febre; lavagem nasal; retorno em 48 h.",
      "HISTÓRIA: CRIANÇA DE 3 ANOS E 2 MESES, 12,5 KG, TRAZIDA PELA MÃE COM FEBRE HÁ 2 DIAS.\n"
      "EXAME: BEG, CORADA, HIDRATADA, ACIANÓTICA. AUSCULTA LIMPA. OROSCOPIA COM HIPEREMIA.\n"
      "CONDUTA: AMOXICILINA 50 MG/KG/DIA 8/8H POR 10 DIAS. RETORNO SE PIORA.",
  };
  // The last two elements are whole multi-line notes joined from adjacent literals with embedded
  // newlines. A rule that reads across line breaks, as the record-number cases need, must still
  // leave them issued.
  return cases;
}

}  // namespace kv::privacy_cases
