#pragma once
// The one table of the words the privacy boundary reads by role: titles and
// relation words, connectors, field labels, months, thoroughfare types, unit
// words, document labels and measurement units. The identity guard and the
// second reading both ask it, and the regular expressions that need a list
// of these words build it from here.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::word_table {

namespace role {
inline constexpr unsigned title = 1u << 0;               // a name may follow: "paciente", "tia", "chamada"
inline constexpr unsigned guardTitle = 1u << 1;          // one of the identity guard's own titles
inline constexpr unsigned strongTitle = 1u << 2;         // only a name follows: "Sra.", "Dona", "chamada"
inline constexpr unsigned abbreviation = 1u << 3;        // a title that may end with a period
inline constexpr unsigned pairStart = 1u << 4;           // first word of a two-word title: "filho de"
inline constexpr unsigned connector = 1u << 5;           // inside a name: "da", "dos", "e"
inline constexpr unsigned notAName = 1u << 6;            // eponyms, scores, places and grammatical words
inline constexpr unsigned recordLabel = 1u << 7;         // "pront.", "matrícula", "registro"
inline constexpr unsigned street = 1u << 8;              // "Rua", "Av.", "Travessa", "Servidão"
inline constexpr unsigned month = 1u << 9;               // "maio", "mai"
inline constexpr unsigned documentCue = 1u << 10;        // "CPF", "RG", "tel", "celular"
inline constexpr unsigned dateCue = 1u << 11;            // "em", "nascido", "DN"
inline constexpr unsigned unit = 1u << 12;               // "anos", "mg", "h": a number with it is a measure
inline constexpr unsigned guardNotAName = 1u << 13;      // the identity guard's own non-names
inline constexpr unsigned guardAbbreviation = 1u << 14;  // the identity guard's titles written with a period
inline constexpr unsigned personKey = 1u << 15;          // a field whose value is a person: "nome", "mãe", "titular"
inline constexpr unsigned identifierKey = 1u << 16;  // a field whose value identifies: "cpf", "telefone", "endereço"
inline constexpr unsigned clinicalHead = 1u << 17;   // a name after it is an eponym: "sinal de", "doença de"
inline constexpr unsigned greeting = 1u << 18;       // "olá", "oi", "prezada"
inline constexpr unsigned dwellingUnit = 1u << 19;   // "apto", "bloco", "casa", "lote", "quadra"
inline constexpr unsigned ruralProperty = 1u << 20;  // "sítio", "fazenda", "chácara"
inline constexpr unsigned measureLabel = 1u << 21;   // vital signs and laboratory: "FC", "glicemia", "diurese"
inline constexpr unsigned careEvent = 1u << 22;      // a day and month after it is a date: "consulta", "cirurgia"
// A thoroughfare type that is also an ordinary word: "via", "acesso".
inline constexpr unsigned commonStreet = 1u << 23;
// The name after it is the clinician's: "Dr.", "Enf.", "Profa.".
inline constexpr unsigned clinician = 1u << 24;
// A document or contact whose number follows it: "CPF 123 456", "tel: 3456 7890".
inline constexpr unsigned documentLabel = 1u << 25;
// A date after it is a medicine's expiry or make: "validade", "lote", "fab.".
inline constexpr unsigned expiryLabel = 1u << 26;
// Said of a person, so a given name before it is the subject: "apresentou", "evoluiu", "chegou".
inline constexpr unsigned personVerb = 1u << 27;
// A number with it is an age: "50 anos", "3 a", "9 meses".
inline constexpr unsigned ageUnit = 1u << 28;
// Between a relation word and the name: "avó paterna", "responsável legal".
inline constexpr unsigned relationQualifier = 1u << 29;
// A field whose value is a place of someone's life: "bairro", "cidade", "endereço".
inline constexpr unsigned placeKey = 1u << 30;
}  // namespace role

// Roles of a key (folded, without its final period).
unsigned roles(std::string_view key);
// Roles of a two-word title ("filho de", "se chama"), 0 when the pair is none.
unsigned pairRoles(std::string_view firstKey, std::string_view secondKey);

// The keys holding every one of `wanted` roles.
std::vector<std::string> keysWith(unsigned wanted);
// An ICU alternation of the keys with a role, longest first, each letter
// matching its accented forms too: "cart[aáàâã][oóòôõ]o|cpf|...".
std::string alternation(unsigned wanted);
// The same, only the keys of exactly `length` letters: the month
// abbreviations "jan|fev|...|dez" are the months of three letters.
std::string alternation(unsigned wanted, std::size_t length);

}  // namespace kv::word_table
