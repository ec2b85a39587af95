#include "strict_words.hpp"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>

#include "kv/core/regex.hpp"
#include "kv/core/text.hpp"

namespace kv::strict {

namespace {

using word_edges::isAsciiSeparator;
using word_edges::sequenceLength;

using Roles = std::unordered_map<std::string, unsigned>;

void give(Roles& table, std::initializer_list<std::string_view> keys, unsigned roles) {
  for (const auto key : keys) table[std::string(key)] |= roles;
}

const Roles& roleTable() {
  static const Roles table = [] {
    Roles t;
    // The identity guard's titles, read the same way here.
    give(t,
         {"paciente", "pacientes", "pcte", "pct", "pac", "sr", "sra", "srta", "senhor", "senhora", "dona", "seu",
          "menor", "menino", "menina", "crianca", "bebe", "lactente", "gestante", "puerpera", "idoso", "idosa",
          "acompanhante", "mae", "pai"},
         role::title | role::guardTitle);
    // Relation words and phrases that introduce a person by name.
    give(t,
         {"responsavel", "resp", "genitora", "genitor", "avo", "bisavo", "tia", "tio", "irma", "irmao", "esposa",
          "esposo", "marido", "neto", "neta", "cuidadora", "cuidador", "filho", "filha", "prima", "primo", "sobrinho",
          "sobrinha", "padrasto", "madrasta", "companheiro", "companheira", "enteado", "enteada", "cunhado", "cunhada",
          "sogra", "sogro", "nora", "genro", "madrinha", "padrinho", "d", "dna", "chamada", "chamado", "chama-se",
          "nome", "apelido", "apelidada", "apelidado", "namorado", "namorada", "vizinho", "vizinha"},
         role::title);
    give(t, {"sr.a", "sr.ta", "sr.as"}, role::title);
    give(t,
         {"sr", "sra", "srta", "sr.a", "sr.ta", "sr.as", "senhor", "senhora", "dona", "d", "dna", "chamada", "chamado",
          "chama-se"},
         role::strongTitle);
    give(t, {"sr", "sra", "srta", "sr.a", "sr.ta", "sr.as", "pac", "pct", "pcte", "d", "dna", "resp"},
         role::abbreviation);
    give(t, {"rn", "filho", "filha", "recem-nascido", "recem-nascida", "recem", "nome", "de", "se", "conhecida",
             "conhecido"},
         role::pairStart);
    give(t, {"da", "de", "do", "dos", "das", "e"}, role::connector);
    // The guard's non-names, then words of grammar that the word list also
    // carries capitalised because place names begin with them ("Sem-Peixe").
    give(t,
         {"crohn", "parkinson", "alzheimer", "down", "cushing", "addison", "graves", "hashimoto", "kawasaki",
          "guillain", "barre", "wilson", "hodgkin", "raynaud", "marfan", "turner", "glasgow", "apgar", "chagas",
          "fallot", "osler", "gram", "doppler", "holter", "sofa", "curb", "hospital", "clinica", "uti", "hoje",
          "ontem", "dr", "dra", "equipe", "plantonista", "sintetico", "sintetica", "alfa", "beta", "doutor",
          "doutora"},
         role::notAName);
    give(t,
         {"sem", "nao", "com", "em", "entre", "dentro", "fora", "me", "era", "fica", "passa", "volta", "sai", "ver",
          "dar", "abaixo", "acima", "alem", "ate", "apos", "sob", "sobre", "desde", "para", "por", "pela", "pelo",
          "pelas", "pelos", "muito", "pouco", "mais", "menos", "bem", "mal", "ja", "ainda", "sempre", "nunca",
          "tambem", "so", "agora", "aqui", "ali", "la", "onde", "quando", "como", "que", "porque", "pois", "mas",
          "ou", "nem", "o", "a", "os", "as", "um", "uma", "uns", "umas", "sua", "seus", "suas", "este", "esta",
          "esse", "essa", "isso", "isto", "ele", "ela", "eles", "elas", "na", "no", "nas", "nos", "ao", "aos",
          "num", "numa", "sim", "nada", "tudo", "todo", "toda", "todos", "todas", "outro", "outra", "mesmo",
          "mesma", "cada", "qual", "quais", "ha", "foi", "estava", "tem", "teve"},
         role::notAName);
    give(t, {"pront", "prontuario", "matricula", "matr", "registro", "reg", "mrn", "atendimento", "ficha"},
         role::recordLabel);
    give(t,
         {"rua", "r", "avenida", "av", "travessa", "tv", "trav", "alameda", "al", "praca", "pca", "pc", "rodovia", "rod",
          "estrada", "estr", "largo", "viela", "beco", "ladeira", "quadra", "qd"},
         role::street);
    give(t,
         {"janeiro", "fevereiro", "marco", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro",
          "novembro", "dezembro", "jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"},
         role::month);
    give(t,
         {"cpf", "cns", "rg", "sus", "cartao", "identidade", "documento", "doc", "tel", "telefone", "fone", "celular",
          "cel", "contato", "whatsapp", "whats", "zap", "cep", "passaporte", "nis", "pis", "ctps"},
         role::documentCue);
    // Words that open a document or record number: "ID 4567", "nº do atendimento", "código do paciente".
    give(t,
         {"id", "cnh", "pasep", "senha", "titulo", "codigo", "cod", "no", "n", "n\u00B0", "numero", "atendimento",
          "ficha"},
         role::documentCue);
    give(t,
         {"em", "dia", "data", "nasc", "nascido", "nascida", "nascimento", "dn", "desde", "ate", "admissao", "alta",
          "internado", "internada", "internacao", "obito", "dum", "dpp", "dt"},
         role::dateCue);
    give(t,
         {"anos", "ano", "a", "meses", "mes", "m", "dias", "dia", "d", "semanas", "semana", "sem", "horas", "hora",
          "h", "hs", "min", "minutos", "seg", "kg", "g", "mg", "mcg", "ml", "l", "cm", "mm", "ui", "vezes", "x",
          "cp", "cps", "gotas", "gts", "comprimidos", "doses", "episodios", "mmhg", "bpm", "irpm", "%", "metros"},
         role::unit);
    return t;
  }();
  return table;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool startsWithLetter(std::string_view text) {
  if (text.empty()) return false;
  if (static_cast<unsigned char>(text.front()) < 0x80) return isAsciiLetter(text.front());
  return true;  // accented letters; anything else is rare right after a glued title
}

// Splits "Sra.Ana" after the period of an abbreviated title and "Paciente:Maria" after the colon.
void addGlued(std::vector<Word>& out, std::string_view word, std::size_t offset) {
  for (std::size_t at = 0; at + 1 < word.size(); ++at) {
    const char c = word[at];
    if (c != ':' && c != '.') continue;
    if (!startsWithLetter(word.substr(at + 1))) continue;
    if (c == '.' && !(roles(key(word.substr(0, at))) & role::abbreviation)) continue;
    // "Sr.ª" and "Sr.a" are one title, not a title and a word.
    const auto rest = word.substr(at + 1);
    if (c == '.' && (rest == "\u00AA" || rest == "a" || rest == "ta" || rest == "as")) break;
    out.push_back({word.substr(0, at + 1), offset, {}, 0});
    addGlued(out, word.substr(at + 1), offset + at + 1);
    return;
  }
  out.push_back({word, offset, {}, 0});
}

}  // namespace

std::vector<Word> words(std::string_view reading) {
  std::vector<Word> result;
  std::size_t wordStart = 0;
  const auto flush = [&](std::size_t end) {
    if (end > wordStart) addGlued(result, reading.substr(wordStart, end - wordStart), wordStart);
  };
  for (std::size_t offset = 0; offset < reading.size();) {
    const auto lead = static_cast<unsigned char>(reading[offset]);
    const std::size_t length = std::min(sequenceLength(lead), reading.size() - offset);
    // Latin-1 letters (lead byte 0xC3) are never white space.
    const bool separator = lead < 0x80    ? isAsciiSeparator(reading[offset])
                           : lead == 0xC3 ? false
                                          : text::isWhitespaceOrNewline(text::firstCodePoint(reading.substr(offset, length)));
    if (separator) {
      flush(offset);
      wordStart = offset + length;
    }
    offset += length;
  }
  flush(reading.size());
  for (auto& word : result) {
    word.key = key(word.text);
    word.roles = roles(word.key);
  }
  return result;
}

std::string key(std::string_view word) {
  std::string folded = NameLexicon::folded(withoutFinalPeriod(bare(word)));
  // Ordinal indicators read as the letters they abbreviate: "Srª" is "sra", "nº" is "no".
  if (folded.find('\xC2') != std::string::npos) {
    folded = text::replacingAll(text::replacingAll(folded, "\u00AA", "a"), "\u00BA", "o");
  }
  return folded;
}

unsigned roles(std::string_view key) {
  const auto& table = roleTable();
  const auto found = table.find(std::string(key));
  return found == table.end() ? 0u : found->second;
}

unsigned pairRoles(std::string_view firstKey, std::string_view secondKey) {
  static const std::unordered_map<std::string, unsigned> pairs = {
      {"rn de", role::title | role::guardTitle | role::strongTitle},
      {"rn da", role::title | role::guardTitle | role::strongTitle},
      {"filho de", role::title | role::guardTitle | role::strongTitle},
      {"filha de", role::title | role::guardTitle | role::strongTitle},
      {"recem-nascido de", role::title | role::guardTitle | role::strongTitle},
      {"recem-nascida de", role::title | role::guardTitle | role::strongTitle},
      {"recem nascido", role::title | role::guardTitle},
      {"nome e", role::title | role::guardTitle},
      {"de nome", role::title | role::strongTitle},
      {"se chama", role::title | role::strongTitle},
      {"conhecida como", role::title | role::strongTitle},
      {"conhecido como", role::title | role::strongTitle},
      {"nome completo", role::title | role::strongTitle},
      {"nome social", role::title | role::strongTitle},
  };
  const auto found = pairs.find(std::string(firstKey) + " " + std::string(secondKey));
  return found == pairs.end() ? 0u : found->second;
}

bool isTitleCase(std::string_view word) {
  static const Regex shape = Regex::fixed(R"((?:\p{Lu}')?\p{Lu}\p{Ll}+(?:['\-]\p{Lu}?\p{Ll}+)*)");
  return shape.matchesWhole(word);
}

bool isJoinedTitleCase(std::string_view word) {
  // Joined by a dot, a slash or an underscore, each part has three letters or
  // more, so that "Hb/Ht" stays a lab pair.
  static const Regex shape =
      Regex::fixed(R"(\p{Lu}\p{Ll}+(?:\p{Lu}\p{Ll}+)+|\p{Lu}\p{Ll}{2,}(?:[._/]\p{Lu}\p{Ll}{2,})+)");
  return shape.matchesWhole(word);
}

bool isCapitals(std::string_view word) {
  static const Regex shape = Regex::fixed(R"((?:\p{Lu}')?\p{Lu}{2,}(?:['\-]\p{Lu}{2,})*)");
  return shape.matchesWhole(word);
}

bool isLowerCase(std::string_view word) {
  static const Regex shape = Regex::fixed(R"(\p{Ll}+(?:['\-]\p{Ll}+)*)");
  return shape.matchesWhole(word);
}

NameLexicon::Listing listing(std::string_view word, const NameLexicon* lexicon) {
  return (lexicon != nullptr ? *lexicon : NameLexicon::shared()).listing(word);
}

void addHard(StrictReading::Findings& findings, std::string_view code) {
  if (std::find(findings.hard.begin(), findings.hard.end(), code) == findings.hard.end()) {
    findings.hard.emplace_back(code);
  }
}

void addSoft(StrictReading::Findings& findings, std::string_view code) {
  if (std::find(findings.soft.begin(), findings.soft.end(), code) == findings.soft.end()) {
    findings.soft.emplace_back(code);
  }
}

}  // namespace kv::strict
