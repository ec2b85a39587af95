/*
 * Holds the table of refusal rules, one row per id with its finding kind, the Portuguese label a
 * physician reads and the marker that replaces what the rule located, and looks rows up by id. The
 * table is built once, on first use, and lives until the program ends, so callers may keep
 * references to rows and to the string views inside them. Lookup scans the rows in table order and
 * falls back to one fixed row when no id matches.
 */
#include "finding_rules.hpp"

#include <algorithm>

namespace kv::findings {

namespace {
// Every row's marker is one of these seven, and many rows share one, so a marker tells what kind
// of text was replaced, not which rule found it.
constexpr std::string_view nomeMarker = "[NOME]";
constexpr std::string_view dataMarker = "[DATA]";
constexpr std::string_view cpfMarker = "[CPF]";
constexpr std::string_view prontuarioMarker = "[PRONTUARIO]";
constexpr std::string_view documentoMarker = "[DOCUMENTO]";
constexpr std::string_view enderecoMarker = "[ENDERECO]";
constexpr std::string_view contatoMarker = "[CONTATO]";
}  // namespace

// A function-local static is initialised once, even with concurrent first callers, and the
// returned reference stays valid for the rest of the program. Row order is the order rule()
// searches in.
const std::vector<Rule>& rules() {
  using K = FindingKind;
  // Each row holds string views over string literals or the constants above, all with static
  // storage, so the views never dangle.
  static const std::vector<Rule> table = {
      // The first reading's identity codes, located in the candidate.
      {"nome.completo", K::nome, "Nome completo de paciente", nomeMarker},
      {"nome.paciente", K::nome, "Nome de paciente", nomeMarker},
      {"nome.iniciais_idade", K::nome, "Iniciais com idade", nomeMarker},
      {"estrutura.leito", K::estrutura, "Leito com hospital ou data", documentoMarker},
      // What the de-identifier still takes out of the text as a reader sees it.
      {"nome.forma", K::nome, "Nome escrito com caracteres disfarçados", nomeMarker},
      {"numero.cpf_forma", K::numero, "CPF escrito com caracteres disfarçados", cpfMarker},
      {"data.forma", K::data, "Data escrita com caracteres disfarçados", dataMarker},
      {"numero.prontuario_forma", K::numero, "Prontuário escrito com caracteres disfarçados", prontuarioMarker},
      {"numero.sequencia", K::numero, "Sequência longa de dígitos", documentoMarker},
      // The second reading.
      {"nome.titulo", K::nome, "Nome após título", nomeMarker},
      {"nome.parentesco", K::nome, "Nome após parentesco", nomeMarker},
      {"nome.rotulo", K::nome, "Nome após rótulo de campo", nomeMarker},
      {"nome.saudacao", K::nome, "Nome após saudação", nomeMarker},
      {"nome.verbo", K::nome, "Nome como sujeito de um relato sobre o paciente", nomeMarker},
      {"nome.lexico", K::nome, "Nome e sobrenome sem título", nomeMarker},
      {"nome.idade", K::nome, "Nome ou iniciais junto da idade", nomeMarker},
      {"nome.desconhecido", K::nome, "Palavras com maiúscula seguidas, lidas como nome", nomeMarker},
      {"nome.resto", K::nome, "Sobrenome que restou após [NOME]", nomeMarker},
      {"numero.prontuario_resto", K::numero, "Prontuário que continua após [PRONTUARIO]", prontuarioMarker},
      {"numero.prontuario", K::numero, "Número de prontuário ou registro", prontuarioMarker},
      {"numero.documento", K::numero, "Número após rótulo de documento", documentoMarker},
      {"numero.cpf", K::numero, "CPF com dígitos separados", cpfMarker},
      {"numero.espalhado", K::numero, "Número de documento ou telefone com dígitos separados", documentoMarker},
      {"contato.celular", K::contato, "Celular sem código de área", contatoMarker},
      {"contato.telefone_fixo", K::contato, "Telefone fixo sem código de área", contatoMarker},
      {"contato.telefone_rotulo", K::contato, "Número após rótulo de contato", contatoMarker},
      {"data.numerica", K::data, "Data com dia, mês e ano", dataMarker},
      {"data.ano_curto", K::data, "Data com ano de dois dígitos", dataMarker},
      {"data.mes_ano", K::data, "Mês e ano", dataMarker},
      {"data.extenso", K::data, "Data com mês por extenso", dataMarker},
      {"data.compacta", K::data, "Data compacta, com o mês em letras", dataMarker},
      {"data.romana", K::data, "Data com o mês em algarismos romanos", dataMarker},
      {"data.por_extenso", K::data, "Data dita em palavras", dataMarker},
      {"data.dia_mes", K::data, "Dia e mês de um evento", dataMarker},
      {"data.titulo", K::data, "Dia e mês como título", dataMarker},
      {"numero.placa", K::numero, "Placa de veículo", documentoMarker},
      {"numero.letras", K::numero, "Número com letras no lugar de dígitos", documentoMarker},
      {"numero.simbolos", K::numero, "Número com símbolos entre os dígitos", documentoMarker},
      {"numero.extenso", K::numero, "Número ditado por extenso", documentoMarker},
      {"contato.email", K::contato, "Endereço de e-mail", contatoMarker},
      {"endereco.logradouro", K::endereco, "Endereço com logradouro e número", enderecoMarker},
      {"estrutura.hl7", K::estrutura, "Campo de identificação em segmento HL7", documentoMarker},
      {"estrutura.json", K::estrutura, "Campo de pessoa ou documento em JSON", documentoMarker},
      {"estrutura.tabela", K::estrutura, "Coluna de pessoa ou documento em tabela", documentoMarker},
      {"estrutura.chave_valor", K::estrutura, "Campo de documento com valor", documentoMarker},
      {"contato.url", K::contato, "Endereço de perfil ou página pessoal", contatoMarker},
      {"contato.perfil", K::contato, "Perfil em rede social", contatoMarker},
      {"endereco.unidade", K::endereco, "Quadra, lote, bloco ou casa", enderecoMarker},
      {"endereco.rural", K::endereco, "Sítio, fazenda ou chácara com nome", enderecoMarker},
      // A refusal no rule placed, narrowed to the words refused alone.
      {"numero.outro", K::numero, "Identificador", documentoMarker},
  };
  return table;
}

// Linear search by exact id equality over the whole table; the first matching row is returned.
const Rule& rule(std::string_view id) {
  const auto& table = rules();
  const auto found = std::find_if(table.begin(), table.end(), [&](const Rule& r) { return r.id == id; });
  if (found != table.end()) return *found;
  // An id absent from the table gets this separate static row, whose fields equal those of the
  // "numero.sequencia" row. It is a different object, so comparing a returned row by address
  // against the table entry fails even though the fields match.
  static const Rule unknown{"numero.sequencia", FindingKind::numero, "Sequência longa de dígitos", documentoMarker};
  return unknown;
}

}  // namespace kv::findings
