// E-mail addresses and street addresses: a reader finds a person from either.

#include <algorithm>

#include "kv/core/regex.hpp"
#include "strict_words.hpp"

namespace kv::strict {

namespace {

bool hasEmail(std::string_view reading, Reporter& out) {
  // One pass for "@", the word "at" and "arroba" in any case; the pattern decides.
  bool marked = reading.find('@') != std::string_view::npos;
  const auto lower = [&](std::size_t at) { return at < reading.size() ? static_cast<char>(reading[at] | 0x20) : ' '; };
  const auto letter = [&](std::size_t at) { return lower(at) >= 'a' && lower(at) <= 'z'; };
  for (std::size_t at = 0; !marked && at + 1 < reading.size(); ++at) {
    if (lower(at) != 'a') continue;
    const bool word = lower(at + 1) == 't' && (at == 0 || !letter(at - 1)) && !letter(at + 2);
    marked = word || (lower(at + 1) == 'r' && lower(at + 2) == 'r' && lower(at + 3) == 'o' && lower(at + 4) == 'b' &&
                      lower(at + 5) == 'a');
  }
  if (!marked) return false;
  // The at sign spelt out ("at", "arroba", bracketed or between blanks), and so the dot.
  static const Regex email = Regex::fixed(
      R"((?i)[\p{L}\p{N}._%+\-]+\h*(?:@|[(\[{]\h*(?:at|arroba)\h*[)\]}]|\h(?:at|arroba)\h)\h*[\p{L}\p{N}\-]+(?:\h*(?:\.|[(\[{]\h*(?:dot|ponto)\h*[)\]}]|\h(?:dot|ponto)\h)\h*[\p{L}\p{N}\-]+)+)");
  for (const auto& match : email.findAll(reading)) {
    if (out.identifier("contato.email", match.whole.begin, match.whole.end)) return true;
  }
  return false;
}

bool isNumber(std::string_view word) {
  if (word.empty() || word.size() > 6) return false;
  std::size_t digits = 0;
  while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') ++digits;
  // "123", "123A", "45-B"
  return digits >= 1 && digits <= 5 &&
         (digits == word.size() ||
          (word.size() - digits <= 2 && word.find_first_of("0123456789", digits) == std::string_view::npos));
}

bool isRomanNumeral(std::string_view word) {
  return !word.empty() && word.size() <= 5 && word.find_first_not_of("IVXLC") == std::string_view::npos;
}

// A number right after the street word, then the house: "Rua 15, 300",
// "Rua 7 nº 120", "Quadra 5 Lote 12".
// Gives the index of the house number's word, 0 when there is none.
std::size_t numberedStreet(const std::vector<Word>& all, std::size_t i) {
  if (i + 2 >= all.size() || !isNumber(withoutFinalPeriod(bare(all[i + 1].text)))) return 0;
  std::size_t house = i + 2;
  const bool comma = all[i + 1].text.ends_with(',');
  // "nº 120", "casa 3", "lote 12", "bloco B".
  if (all[house].roles & (role::houseNumberMark | role::dwellingUnit)) {
    ++house;
  } else if (!comma) {
    return 0;
  }
  if (house >= all.size()) return 0;
  const auto number = withoutFinalPeriod(bare(all[house].text));
  const bool measure = house + 1 < all.size() && (all[house + 1].roles & role::unit);
  return isNumber(number) && !measure ? house : 0;
}

std::size_t wordEnd(const Word& word) {
  return word.offset + bare(word.text).size() + (bare(word.text).data() - word.text.data());
}

// A street word, then a name (capitalised words, connectors, "7 de Setembro",
// "XV de Novembro"), then a house number that is not a measure: "Rua das
// Flores, 123", "Av. Paulista 1000", "RUA SETE DE SETEMBRO Nº 45". A name in
// lower case counts only after a connector ("rua das flores 123"): "caiu na
// rua 2 dias" or "morador de rua há 5 anos" are prose.
bool hasStreetAddress(const std::vector<Word>& all, const NameLexicon* lexicon, Reporter& out) {
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].text.size() > 12) continue;
    if (!(all[i].roles & role::street)) continue;
    const std::string& streetKey = all[i].key;
    const bool needsPeriod = (all[i].roles & role::streetAbbreviation);
    if (needsPeriod && !bare(all[i].text).ends_with('.')) {
      const bool bareAllowed = (all[i].roles & role::plainStreetAbbreviation) &&
                               (streetKey != "r" || all[i].text == "R") && i + 1 < all.size() &&
                               isTitleCase(withoutFinalPeriod(bare(all[i + 1].text)));
      if (!bareAllowed) continue;
    }
    if (const auto house = numberedStreet(all, i); house > 0) {
      if (out.identifier("endereco.logradouro", all[i].offset, wordEnd(all[house]))) return true;
      continue;
    }

    int nameWords = 0;
    bool lowerCaseName = false;
    for (std::size_t j = i + 1; j < all.size() && j <= i + 8; ++j) {
      const std::string_view written = all[j].text;
      const std::string_view word = withoutFinalPeriod(bare(written));
      const std::string folded = NameLexicon::folded(word);
      if (isNumber(word)) {
        const bool measure = j + 1 < all.size() && (all[j + 1].roles & role::unit);
        const bool nameDate = j + 1 < all.size() && all[j + 1].key == "de" && word.size() <= 2;
        if (nameDate) {
          ++nameWords;
          continue;
        }
        if (nameWords > 0 && !measure && out.identifier("endereco.logradouro", all[i].offset, wordEnd(all[j]))) {
          return true;
        }
        break;
      }
      if (roles(folded) & role::connector) {
        if (j == i + 1) lowerCaseName = true;
        continue;
      }
      if (nameWords > 0 &&
          ((roles(folded) & role::houseNumberMark) || written == "-" || written == "nº" || written == "Nº")) {
        continue;
      }
      const bool titled = isTitleCase(word) && !(roles(folded) & role::notAName);
      // In capitals a short common word ("RUA COM 3 FILHOS") is prose, not a street name.
      const bool capitals =
          isCapitals(word) && !(roles(folded) & role::notAName) &&
          (isRomanNumeral(word) || folded.size() > 3 || listing(word, lexicon) != NameLexicon::Listing::common);
      const bool lower = lowerCaseName && isLowerCase(word) && !(roles(folded) & (role::notAName | role::unit));
      if (!titled && !capitals && !lower) break;
      ++nameWords;
      if (written.ends_with('.') || written.ends_with(';')) break;
    }
  }
  return false;
}

}  // namespace

// Profile addresses with a path or a handle ("instagram.com/maria.souza",
// "facebook/joao.farias", "https://x.com/ana") and social handles ("@maria_77").
bool hasOnlineIdentifier(std::string_view reading, const std::vector<Word>& all, Reporter& out) {
  if (reading.find('/') == std::string_view::npos && reading.find('@') == std::string_view::npos) return false;
  static const Regex url = Regex::fixed(
      R"((?i)\b(?:https?://)?(?:www\.)?(?:[a-z0-9\-]+\.)+(?:com|br|net|org|me|app|io|tv|link|site|blog)(?:\.[a-z]{2})?/[^\s/]*[a-z0-9_][^\s]*)");
  static const Regex profile = Regex::fixed(
      R"((?i)\b(?:instagram|insta|facebook|face|fb|tiktok|twitter|linkedin|youtube|kwai|threads|wa\.me|t\.me)(?:\.com)?/[a-z0-9_.\-]{2,})");
  static const Regex handle = Regex::fixed(R"((?<![\p{L}\p{N}._%+\-])@[A-Za-z0-9_][A-Za-z0-9_.]{2,29}\b)");
  // Both are one word: judge only the words that hold a slash or an at sign.
  for (const auto& word : all) {
    const auto text = word.text;
    const bool slash = text.find('/') != std::string_view::npos;
    const bool at = text.find('@') != std::string_view::npos;
    if (!slash && !at) continue;
    if (slash && text.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos) {
      for (const auto* pattern : {&url, &profile}) {
        for (const auto& match : pattern->findAll(text)) {
          if (out.identifier("contato.url", word.offset + match.whole.begin, word.offset + match.whole.end))
            return true;
        }
      }
    }
    if (at) {
      for (const auto& match : handle.findAll(text)) {
        if (out.identifier("contato.perfil", word.offset + match.whole.begin, word.offset + match.whole.end))
          return true;
      }
    }
  }
  return false;
}

bool isNumberOrLetter(std::string_view word) {
  word = withoutFinalPeriod(bare(word));
  return isNumber(word) || (word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z');
}

// Units of a dwelling, two in a row ("Q. 17 L. 13", "Bloco A apto 302", "casa 3
// fundos"), a Brasília sector code with its number ("SQN 208"), and a rural
// property with its name ("Sítio Boa Esperança").
bool hasDwelling(const std::vector<Word>& all, Reporter& out) {
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    const word_table::Roles r = all[i].roles;
    if (r & role::ruralProperty) {
      const auto plain = withoutFinalPeriod(bare(all[i].text));
      std::size_t j = i + 1;
      while (j < all.size() && (all[j].roles & role::connector)) ++j;
      if ((isTitleCase(plain) || isCapitals(plain)) && j < all.size() && !(all[j].roles & role::notAName) &&
          (isTitleCase(withoutFinalPeriod(bare(all[j].text))) || isCapitals(withoutFinalPeriod(bare(all[j].text))))) {
        if (out.identifier("endereco.rural", all[i].offset, wordEnd(all[j]))) return true;
        continue;
      }
    }
    if (!(r & role::dwellingUnit) || !isNumberOrLetter(all[i + 1].text)) continue;
    if ((r & role::street) && isNumber(withoutFinalPeriod(bare(all[i + 1].text)))) {
      if (out.identifier("endereco.unidade", all[i].offset, wordEnd(all[i + 1]))) return true;
      continue;
    }
    if (i + 2 < all.size() && (all[i + 2].roles & role::dwellingUnit) &&
        !(all[i + 1].text.ends_with('.') && !isNumber(withoutFinalPeriod(bare(all[i + 1].text))))) {
      const bool numbered = i + 3 < all.size() && isNumberOrLetter(all[i + 3].text);
      const std::size_t last = numbered ? i + 3 : i + 2;
      if (out.identifier("endereco.unidade", all[i].offset, wordEnd(all[last]))) return true;
    }
  }
  return false;
}

void findPlaces(std::string_view reading, const std::vector<Word>& all, const NameLexicon* lexicon, Reporter& out) {
  if (hasEmail(reading, out) && !out.locating()) return;
  if (hasStreetAddress(all, lexicon, out) && !out.locating()) return;
  if (hasOnlineIdentifier(reading, all, out) && !out.locating()) return;
  hasDwelling(all, out);
}

}  // namespace kv::strict
