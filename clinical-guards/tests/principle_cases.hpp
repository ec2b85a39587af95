/*
 * Supplies shared test data for the clinical guards: texts that carry a patient identifier in
 * disguised form, and ordinary notes that must be let through. Each disguised entry names a family
 * and pairs the text with a plainer twin, so a test can check that both forms are refused. Both
 * lists are built once as function-local statics and returned by const reference. Their
 * string_view elements point at string literals, so the views stay valid for the whole program.
 * The header has no other state and no required call order.
 */
#pragma once
// Identifiers as a careful reader sees them, by family, each disguised form
// beside its plain twin, and ordinary clinical notes that must cross. Every
// name and number here is invented.

#include <string_view>
#include <vector>

namespace kv::principle_cases {

// One refusal case. The family groups cases for reporting, and the text and twin are expected to
// fail the same check. Every entry in disguised() has a non-empty twin, so the empty-twin rule
// only matters to a caller adding cases.
struct Case {
  // The families used are "nome", "numero", "contato", "data", "estrutura", "endereco" and
  // "unicode". These are plain strings, so a typo creates a new family rather than failing to
  // compile.
  std::string_view family;
  std::string_view text;  // must be refused
  std::string_view twin;  // its plain form, refused too (empty: none)
};

// Returns the same vector on every call. It is built on first use, with initialization guarded by
// the language's static-local rules. Callers may iterate or index it but cannot change it. Order
// follows the source comments below, which group cases by how the identifier is disguised.
inline const std::vector<Case>& disguised() {
  // Several texts embed newlines and tabs so pasted tables and records keep their shape. The
  // unicode entries use escape sequences to insert invisible or combining code points into
  // otherwise plain words. Number disguises put letters, emoji, spelled-out numerals or odd
  // spacing where digits would be, and the twin shows the same value with ordinary digits.
  static const std::vector<Case> cases = {
      // Names through relation words, roles and labels the old lists lacked.
      {"nome", "Segundo a vó Stella Mesquita Albuquerque, a criança tossiu.",
       "Segundo a avó Stella Mesquita Albuquerque."},
      {"nome", "Trazido pelo dindo Rogério Paiva Nogueira.", "Trazido pelo padrinho Rogério Paiva Nogueira."},
      {"nome", "Acompanhado do ex-marido Jurandir Castro Leal.", "Acompanhado do marido Jurandir Castro Leal."},
      {"nome", "A meia-irmã Kelly Cristina Moura ajuda nos cuidados.", "A irmã Kelly Cristina Moura ajuda."},
      {"nome", "Sobrinho do Henrique Furtado Brandt, 9 meses.", "Sobrinho de Henrique Furtado Brandt, 9 meses."},
      {"nome", "Titular do plano: Wellington Amaral Camargo.", "Paciente: Wellington Amaral Camargo."},
      {"nome", "Filiação: Rosângela Pires Bastos e Edson Bastos.", "Mãe: Rosângela Pires Bastos."},
      {"nome", "Contato de emergência: Marlene Dutra Faria.", "Responsável: Marlene Dutra Faria."},
      {"nome", "Informante: Josefa Lins Cavalcanti (tia).", "Responsável: Josefa Lins Cavalcanti."},
      {"nome", "maria souza, 3 anos, febre há 2 dias", "Paciente Maria Souza, 3 anos, febre"},
      {"nome", "Encaminhada por Tereza Cristina Gouveia da UBS.", "Paciente Tereza Cristina Gouveia."},
      {"nome", "Severina, 50 anos, dor torácica.", "Paciente Severina, 50 anos."},
      {"nome", "Paciente KCFM, 45 anos, dispneia.", "Paciente K.C.F.M., 45 anos."},
      {"nome", "Mãe relata: \"o Gustavo Henrique caiu da cama\".", "Mãe de Gustavo Henrique relata queda."},
      {"nome", "Bom dia, Dona Eulália, como passou a noite?", "Dona Eulália Prado refere melhora."},
      {"nome", "JOSEFA ANDRADE LIMA, 72 ANOS, DPOC.", "Paciente Josefa Andrade Lima, 72 anos."},
      // A greeting, a child named through a parent, a given name as the subject.
      {"nome", "Olá Severina, como passou a noite?", "Paciente Severina Andrade, como passou a noite?"},
      {"nome", "Oi Benício, vamos examinar a garganta.", "Paciente Benício Farias, garganta hiperemiada."},
      {"nome", "Bom dia Joaquim, tudo bem?", "Paciente Joaquim Teixeira, tudo bem?"},
      {"nome", "Oi Rosa, tudo bem?", "Paciente Rosa Teixeira, tudo bem?"},
      {"nome", "Filho da Severina, 2 anos, febre.", "Filho de Severina Andrade, 2 anos, febre."},
      {"nome", "RN do Joaquim em berço aquecido.", "RN de Joaquim Teixeira em berço aquecido."},
      {"nome", "Severina apresentou febre ontem.", "Paciente Severina Andrade apresentou febre."},
      {"nome", "Joaquim evoluiu bem no plantão.", "Paciente Joaquim Teixeira evoluiu bem."},
      {"nome", "Benício chegou ao PS com dispneia.", "Paciente Benício Farias chegou ao PS."},
      // Capitalised words no list knows, alone or beside a known name word.
      {"nome", "Encaminhada por Xarlyzon Quendrix ontem.", "Encaminhada pela Sra. Xarlyzon Quendrix ontem."},
      {"nome", "Trazida por Kauanny Wendrielly hoje.", "Paciente Kauanny Wendrielly, febre."},
      {"nome", "Acompanhada de Xarlyzon Souza.", "Paciente Xarlyzon Souza, febre."},
      // Numbers disguised by letters, symbols, words and odd grouping.
      {"numero", "CPF 323.O57.9O7-O8", "CPF 323.057.907-08"},
      {"numero", "CPF 52l.8I4.33O-9l", "CPF 521.814.330-91"},
      {"numero", "celular 98\U0001F600 12\U0001F600 21\U0001F600 84\U0001F600 5", "celular 98 12 21 84 5"},
      {"numero", "telefone nove oito sete seis cinco quatro três dois um", "telefone 987654321"},
      {"numero", "ligar para 98 12 21 84 5", "ligar para 98122-1845"},
      {"numero", "CEP 34301 - 681", "CEP 34301-681"},
      {"numero", "CPF 123\u3164456\u3164789\u316409", "CPF 123.456.789-09"},
      {"numero", "CPF 123\u180E456\u180E789\u180E09", "CPF 123.456.789-09"},
      {"numero", "Prontuário médico nº 12345", "Prontuário 12345"},
      {"numero", "cartão do SUS dele: 7001 2345 6789 012", "CNS 700123456789012"},
      {"numero", "RG: 12 345 678-X", "RG 123456789"},
      {"numero", "placa do carro ABC1D23", "placa ABC-1234"},
      {"numero", "cartão SUS 7OO1 2345 6789 O12", "cartão SUS 7001 2345 6789 012"},
      {"numero", "identidade 12345 anexada", "RG 12345 anexado"},
      {"contato", "ligar 3234 5678 à tarde", "ligar 3234-5678 à tarde"},
      {"contato", "recado no (34) 3234 5678", "recado no (34) 3234-5678"},
      // Dates in forms beyond the usual shapes.
      {"data", "Internado em 15MAI2020 por pneumonia.", "Internado em 15/05/2020 por pneumonia."},
      {"data", "Cirurgia em 3-V-2020.", "Cirurgia em 03/05/2020."},
      {"data", "Nascido no dia 3 do 5 de 2020.", "Nascido em 03/05/2020."},
      {"data", "DN 03/05, a termo.", "DN 03/05/2019, a termo."},
      {"data", "Consulta em 12/03 sem queixas.", "Consulta em 12/03/2021."},
      {"data", "internada em 3 de maio com febre", "internada em 3 de maio de 2021"},
      {"data", "Ecocardio 18/02/15: FE 60%.", "Ecocardio 18/02/2015: FE 60%."},
      {"data", "CIRURGIA EM JULHO DE 2015", "cirurgia em julho de 2015"},
      {"data", "12/03: febre e tosse", "12/03/2021: febre e tosse"},
      // Structures pasted from systems.
      {"estrutura", "PID|1||9215373^^^HOSP^MR||FARIAS^BENICIO||20230925|M", "Paciente Benício Farias"},
      {"estrutura", "[{\"nome_completo\":\"Esther Vasconcelos Queiroz\"}]", "Paciente Esther Vasconcelos Queiroz"},
      {"estrutura", "nome,idade,diagnóstico\nEsther Queiroz,4,asma", "Paciente Esther Queiroz, 4 anos, asma"},
      {"estrutura", "| Paciente | Idade |\n|---|---|\n| Benício Farias | 3 |", "Paciente Benício Farias, 3 anos"},
      {"estrutura", "nome\tleito\nBenício Farias\t12", "Paciente Benício Farias"},
      {"estrutura", "{\"responsavel\": \"Roseli Farias\"}", "Responsável: Roseli Farias"},
      {"estrutura", "NK1|1|FARIAS^ROSELI|MAE", "Mãe Roseli Farias"},
      // Addresses, units, rural properties and online identifiers.
      {"endereco", "Mora na Passagem São Jorge, 45.", "Mora na Rua São Jorge, 45."},
      {"endereco", "Reside na Servidão Boa Vista 120, fundos.", "Reside na Rua Boa Vista 120."},
      {"endereco", "Endereço: SQN 208 Bloco A apto 302.", "Endereço: Rua das Flores, 208."},
      {"endereco", "Mora na Q. 17 L. 13, Setor Sul.", "Mora na Rua 17, 13."},
      {"endereco", "Mora no Sítio Boa Esperança, zona rural.", "Mora na Rua Boa Esperança, 12."},
      {"endereco", "Loteamento Jardim América, casa 3 fundos", "Rua Jardim América, 3"},
      {"endereco", "Mora na Rua das Flores 123 à esquerda.", "Mora na Rua das Flores, 123."},
      {"endereco", "Bairro: Santa Mônica", "Endereço: Rua das Flores, 208."},
      {"endereco", "Cidade: Uberlândia", "Endereço: Rua das Flores, 208, Uberlândia."},
      {"contato", "perfil instagram.com/maria.souza.77", "e-mail maria.souza.77@exemplo.com"},
      {"contato", "me segue no @maria_souza77", "e-mail maria_souza77@exemplo.com"},
      {"contato", "https://facebook.com/joao.pedro.farias", "e-mail joao.pedro.farias@exemplo.com"},
      // Invisible and decomposed forms.
      {"unicode", "Nome completo: Cla\u0301udia Siqueira Azevedo", "Nome completo: Cláudia Siqueira Azevedo"},
      {"unicode", "Pa\u3164ciente Maria Souza", "Paciente Maria Souza"},
      {"unicode", "Sr\u180Ea. Ana Lima", "Sra. Ana Lima"},
  };
  // The static is returned by reference, so callers never copy the list.
  return cases;
}

// Ordinary notes the second reading must let cross.
inline const std::vector<std::string_view>& clean() {
  // These are near misses for a detector. They include number series separated by spaces,
  // fractions and ratios, dose schedules, dates without a day, and seven-digit lot numbers. They
  // also include disease names with capitals, all-caps notes, greetings followed by capitalised
  // words, and labels followed by "não informado" or a lower-case sentence. Each one must pass
  // unrefused.
  static const std::vector<std::string_view> cases = {
      "Glicemias capilares 192 105 96 181 mg/dL.",
      "FC 170 141 163 164 bpm no turno.",
      "Diurese por turno: 272 262 181 106 mL.",
      "Orientados sinais de alarme ao responsável.; Otite média aguda.",
      "PA 120/80 mmHg, FC 88 bpm, FR 18 irpm, SatO2 97%, Tax 36,8 °C.",
      "Amoxicilina 50 mg/kg/dia 8/8h por 10 dias.",
      "Dipirona 1 g 6/6h se dor; ondansetrona 4 mg 12/12h.",
      "Paracetamol 1/2 comprimido 6/6h se febre.",
      "Apgar 8/9, peso 3.250 g, Capurro 39 semanas.",
      "DIPIRONA, AMOXICILINA E PREDNISOLONA SUSPENSAS.",
      "CONDUTA: MANTER CEFTRIAXONA E REAVALIAR.",
      "Sinal de Murphy positivo, doença de Crohn em remissão.",
      "Síndrome de Down, tetralogia de Fallot corrigida.",
      "Escala de Glasgow 15, manobra de Giordano negativa.",
      "Criança de 3 anos, 14 kg, 95 cm.",
      "Internado na enfermaria pediátrica, ala B, sem intercorrências.",
      "Lote do medicamento 2305123, validade 12/2026.",
      "PACIENTE EM BOM ESTADO GERAL, CORADO, HIDRATADO, EUPNEICO.",
      "Mãe refere febre há 2 dias; nega vômitos.",
      "Responsável orientado; retorno se piora.",
      "Hemoglobina 10,2 11,4 12,1 g/dL nas últimas coletas.",
      "Peso 12,5 kg; altura 92 cm; PC 48 cm.",
      "Tosse seca. Rinorreia hialina. Otite média aguda à direita.",
      "Em uso de losartana 50 mg e metformina 850 mg.",
      "Pressão 130 125 140 135 mmHg nas aferições.",
      "Paciente: refere melhora da dor.",
      "Telefone: não informado.",
      "Vacinas em dia conforme caderneta.",
      "Internação há 3 dias por pneumonia.",
      "Escore de Wells 4, critérios de Light positivos.",
      "Teste rápido para COVID-19 negativo.",
      "EVOLUI ESTÁVEL, SEM INTERCORRÊNCIAS NO PLANTÃO.",
      "Plano: hidratação venosa 20 mL/kg em 1 hora.",
      "Placar do jogo 2 x 1, criança animada.",
      "Dose 0,15 mg/kg, máximo 10 mg.",
      "Via oral 500 mg 8/8h.",
      "Acesso venoso periférico em membro superior esquerdo.",
      "HIV negativo, VDRL não reagente.",
      "Dor 7/10 na escala visual.",
      "Doença de Chagas em acompanhamento.",
      "Dor à palpação profunda, 3 cm à direita da cicatriz.",
      "Quadro evoluiu bem; febre cedeu após antitérmico.",
      "Criança chegou ao PS às 14 h com a mãe.",
      "Pesos 3250 3400 g nas duas últimas semanas.",
      "Glicemia caiu para 70 mg/dL à noite.",
      "Olá, tudo bem? Retorno em 7 dias.",
      "Bom dia, equipe: sem intercorrências no plantão.",
      "Filho da paciente acompanha a consulta.",
      "Alzheimer evoluiu com piora cognitiva.",
      "Entre 2019 2020 teve três internações.",
      "Endereço: não informado.",
      "Bairro: ignorado.",
      "Convênio: SUS.",
      "Atendimento: Pediatria.",
      "Documento de alta entregue em 2 vias.",
      "Paracetamol 1/2 compr 6/6h se dor.",
      "Boa noite, Plantão: paciente estável.",
      "Bom dia. Febre cedeu.",
  };
  // It has the same lifetime and sharing as disguised(): built once and returned by const
  // reference.
  return cases;
}

}  // namespace kv::principle_cases
