#pragma once
// The one table of the words the privacy boundary reads by role: titles and
// relation words, connectors, field labels, months, thoroughfare types, unit
// words, document labels and measurement units. The identity guard and the
// second reading both ask it, and the regular expressions that need a list
// of these words build it from here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::word_table {

// One bit per role a word plays.
using Roles = std::uint64_t;

namespace role {
inline constexpr Roles title = Roles{1} << 0;               // a name may follow: "paciente", "tia", "chamada"
inline constexpr Roles guardTitle = Roles{1} << 1;          // one of the identity guard's own titles
inline constexpr Roles strongTitle = Roles{1} << 2;         // only a name follows: "Sra.", "Dona", "chamada"
inline constexpr Roles abbreviation = Roles{1} << 3;        // a title that may end with a period
inline constexpr Roles pairStart = Roles{1} << 4;           // first word of a two-word title: "filho de"
inline constexpr Roles connector = Roles{1} << 5;           // inside a name: "da", "dos", "e"
inline constexpr Roles notAName = Roles{1} << 6;            // eponyms, scores, places and grammatical words
inline constexpr Roles recordLabel = Roles{1} << 7;         // "pront.", "matrícula", "registro"
inline constexpr Roles street = Roles{1} << 8;              // "Rua", "Av.", "Travessa", "Servidão"
inline constexpr Roles month = Roles{1} << 9;               // "maio", "mai"
inline constexpr Roles documentCue = Roles{1} << 10;        // "CPF", "RG", "tel", "celular"
inline constexpr Roles dateCue = Roles{1} << 11;            // "em", "nascido", "DN"
inline constexpr Roles unit = Roles{1} << 12;               // "anos", "mg", "h": a number with it is a measure
inline constexpr Roles guardNotAName = Roles{1} << 13;      // the identity guard's own non-names
inline constexpr Roles guardAbbreviation = Roles{1} << 14;  // the identity guard's titles written with a period
inline constexpr Roles personKey = Roles{1} << 15;      // a field whose value is a person: "nome", "mãe", "titular"
inline constexpr Roles identifierKey = Roles{1} << 16;  // a field whose value identifies: "cpf", "telefone", "endereço"
inline constexpr Roles clinicalHead = Roles{1} << 17;   // a name after it is an eponym: "sinal de", "doença de"
inline constexpr Roles greeting = Roles{1} << 18;       // "olá", "oi", "prezada"
inline constexpr Roles dwellingUnit = Roles{1} << 19;   // "apto", "bloco", "casa", "lote", "quadra"
inline constexpr Roles ruralProperty = Roles{1} << 20;  // "sítio", "fazenda", "chácara"
inline constexpr Roles measureLabel = Roles{1} << 21;   // vital signs and laboratory: "FC", "glicemia", "diurese"
inline constexpr Roles careEvent = Roles{1} << 22;      // a day and month after it is a date: "consulta", "cirurgia"
// A thoroughfare type that is also an ordinary word: "via", "acesso".
inline constexpr Roles commonStreet = Roles{1} << 23;
// The name after it is the clinician's: "Dr.", "Enf.", "Profa.".
inline constexpr Roles clinician = Roles{1} << 24;
// A document or contact whose number follows it: "CPF 123 456", "tel: 3456 7890".
inline constexpr Roles documentLabel = Roles{1} << 25;
// A date after it is a medicine's expiry or make: "validade", "lote", "fab.".
inline constexpr Roles expiryLabel = Roles{1} << 26;
// Said of a person, so a given name before it is the subject: "apresentou", "evoluiu", "chegou".
inline constexpr Roles personVerb = Roles{1} << 27;
// A number with it is an age: "50 anos", "3 a", "9 meses".
inline constexpr Roles ageUnit = Roles{1} << 28;
// Between a relation word and the name: "avó paterna", "responsável legal".
inline constexpr Roles relationQualifier = Roles{1} << 29;
// A field whose value is a place of someone's life: "bairro", "cidade", "endereço".
inline constexpr Roles placeKey = Roles{1} << 30;
// A number with it is a dose, a time or a count, not a year: "20 mg", "8 h", "3 dias".
inline constexpr Roles scheduleUnit = Roles{1} << 31;
// Calls the name after it a name: "nome", "apelido", "se chama".
inline constexpr Roles nameLabel = Roles{1} << 32;
// A document whose number follows it: "CPF", "RG", "CNS", "passaporte".
inline constexpr Roles identityDocument = Roles{1} << 33;
// Opens a document label only with the next word: "nº do", "código do", "cartão SUS", "título de".
inline constexpr Roles labelOpener = Roles{1} << 34;
// What such a label may go on to name: "do", "SUS", "eleitor", "paciente", "atendimento".
inline constexpr Roles labelCompletion = Roles{1} << 35;
// What a record number is the number of: "paciente", "atendimento", "prontuário", "registro".
inline constexpr Roles numberedThing = Roles{1} << 36;
// Numbers spelt as words: "dois", "sete", "trinta".
inline constexpr Roles numberWord = Roles{1} << 37;
// Stands before a house number: "nº", "número", "km".
inline constexpr Roles houseNumberMark = Roles{1} << 38;
// A street type written short, which reads as one with its period: "R.", "Av.", "Trav.".
inline constexpr Roles streetAbbreviation = Roles{1} << 39;
// One that stands for nothing else before a capitalised name and a number, even without its period.
inline constexpr Roles plainStreetAbbreviation = Roles{1} << 40;
}  // namespace role

// Roles of a key (folded, without its final period).
Roles roles(std::string_view key);
// Roles of a two-word title ("filho de", "se chama"), 0 when the pair is none.
Roles pairRoles(std::string_view firstKey, std::string_view secondKey);

// The keys holding every one of `wanted` roles.
std::vector<std::string> keysWith(Roles wanted);
// An ICU alternation of the keys with a role, longest first, each letter
// matching its accented forms too: "cart[aáàâã][oóòôõ]o|cpf|...".
std::string alternation(Roles wanted);
// The keys holding any of `wanted` roles, as above.
std::string alternationOfAny(Roles wanted);
// The keys holding `wanted` and none of `unwanted`, as above.
std::string alternationWithout(Roles wanted, Roles unwanted);
// The digit a spelt number stands for ("sete" is 7, "meia" 6 as in a phone
// number read out), -1 for a word that is no digit.
int spelledDigit(std::string_view key);
// The same, only the keys of exactly `length` letters: the month
// abbreviations "jan|fev|...|dez" are the months of three letters.
std::string alternation(Roles wanted, std::size_t length);

}  // namespace kv::word_table
