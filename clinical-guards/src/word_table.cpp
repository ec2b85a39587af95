/*
 * Holds the one table, from folded word keys to role bits, that the stricter rules consult, and
 * turns chosen roles into regex alternations. table() builds it on first call by OR-ing role sets
 * onto lists of words, so a word named in several lists carries every role it was given. roles()
 * looks up one key, and pairRoles() looks up a two-word phrase in a separate map. keysWith()
 * collects the keys holding some roles, longest first, and the alternation functions join those
 * keys with accent-insensitive letters for patterns over written text. The keys are lower case
 * without accents, so a lookup needs a folded key.
 */
#include "word_table.hpp"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>

namespace kv::word_table {

namespace {

// Looked up by string_view without building a string each time.
struct KeyHash {
  using is_transparent = void;
  // With is_transparent here and std::equal_to<> as the comparison, find() takes a string_view
  // directly, so roles() builds no string per lookup.
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using Table = std::unordered_map<std::string, Roles, KeyHash, std::equal_to<>>;

void give(Table& table, std::initializer_list<std::string_view> keys, Roles roles) {
  // operator[] makes a missing key with no roles and then ORs. Giving a key again only adds bits,
  // so "rua" ends up as a clinical head, a street, an identifier key and a place key.
  for (const auto key : keys) table[std::string(key)] |= roles;
}

// Kinship words with the forms Portuguese builds from them: "ex-marido",
// "meia-irmã", "bisavó", "tataraneto", "tiazinha", "irmãozinho".
void giveKinship(Table& table) {
  // The bases are folded: "avo" stands for both "avó" and "avô", "mae" for "mãe" and "irma" for
  // "irmã".
  static const std::vector<std::string_view> kin = {
      "avo",      "bisavo",    "tia",      "tio",      "irma",        "irmao",       "esposa",     "esposo",
      "marido",   "mulher",    "neto",     "neta",     "filho",       "filha",       "prima",      "primo",
      "sobrinho", "sobrinha",  "padrasto", "madrasta", "companheiro", "companheira", "enteado",    "enteada",
      "cunhado",  "cunhada",   "sogra",    "sogro",    "nora",        "genro",       "madrinha",   "padrinho",
      "afilhado", "afilhada",  "namorado", "namorada", "noivo",       "noiva",       "genitora",   "genitor",
      "mae",      "pai",       "bisneto",  "bisneta",  "tataravo",    "tataraneto",  "tataraneta", "vo",
      "vovo",     "titia",     "titio",    "dindo",    "dinda",       "dinha",       "dindinha",   "mainha",
      "painho",   "mamae",     "papai",    "maninho",  "maninha",     "mana",        "mano",       "tutora",
      "tutor",    "curadora",  "curador",  "vizinho",  "vizinha",     "amigo",       "amiga",      "patroa",
      "patrao",   "cuidadora", "cuidador", "baba",     "bebe",
  };
  for (const auto base : kin) {
    const std::string word(base);
    table[word] |= role::title;
    // Every base also gets an "ex-" form, so "ex-marido" and "ex-sogra" are titles.
    table["ex-" + word] |= role::title;
    // Only "avo", "neto" and "neta" get the bis- and tatara- forms, such as "bisneto" and
    // "tataravo". Where the list already holds the form, as with "bisavo", it only gains the same
    // bit again.
    if (word == "avo" || word == "neto" || word == "neta" || word == "avos") {
      table["bis" + word] |= role::title;
      table["tatara" + word] |= role::title;
    }
    // Half-siblings, with both genders of the prefix: "meio-irmao" and "meia-irma".
    if (word == "irmao" || word == "irma") {
      table["meio-" + word] |= role::title;
      table["meia-" + word] |= role::title;
    }
    // Diminutives: "tiazinha", "irmãozinho", "filhinho", "netinha".
    table[word + "zinho"] |= role::title;
    table[word + "zinha"] |= role::title;
    // A base longer than three letters that ends in "o" or "a" also has that vowel swapped for
    // -inho or -inha, chosen by the vowel. So "filho" gives "filhinho" and "neta" gives "netinha",
    // while "tia" has only three letters and gets only "tiazinha".
    if (word.size() > 3 && (word.back() == 'o' || word.back() == 'a')) {
      table[word.substr(0, word.size() - 1) + (word.back() == 'o' ? "inho" : "inha")] |= role::title;
    }
  }
  // Compound great-aunt and great-uncle forms, which the loop does not build.
  give(table, {"tia-avo", "tio-avo"}, role::title);
}

// Digit words as read aloud. "meia" counts as six here, "um" and "uma" share one, and "dois" and
// "duas" share two.
const std::unordered_map<std::string_view, int>& spelledDigits() {
  static const std::unordered_map<std::string_view, int> digits = {
      {"zero", 0},  {"um", 1},   {"uma", 1},  {"dois", 2}, {"duas", 2}, {"tres", 3}, {"quatro", 4},
      {"cinco", 5}, {"seis", 6}, {"meia", 6}, {"sete", 7}, {"oito", 8}, {"nove", 9},
  };
  return digits;
}

const Table& table() {
  // A function-local static built by a lambda. It is made once, on first call, with initialisation
  // the language makes thread-safe, and every later lookup shares it.
  static const Table t = [] {
    Table t;
    // The identity guard's titles, read the same way here.
    give(t, {"paciente", "pacientes", "pcte",  "pct",   "pac",          "sr",     "sra",     "srta", "senhor",
             "senhora",  "dona",      "seu",   "menor", "menino",       "menina", "crianca", "bebe", "lactente",
             "gestante", "puerpera",  "idoso", "idosa", "acompanhante", "mae",    "pai"},
         role::title | role::guardTitle);
    // The guard abbreviations are a subset of the titles given just above.
    give(t, {"sr", "sra", "srta", "pac", "pct", "pcte"}, role::guardAbbreviation);
    // Kinship comes after the guard titles, so "mae", "pai" and "bebe" keep guardTitle and get
    // back only the title bit they already held.
    giveKinship(t);
    // Roles and words that introduce a person by name.
    give(t, {"responsavel",   "resp",          "d",         "dna",       "chamada",      "chamado",
             "chama-se",      "nome",          "apelido",   "apelidada", "apelidado",    "informante",
             "titular",       "dependente",    "segurado",  "segurada",  "beneficiario", "beneficiaria",
             "declarante",    "requerente",    "visitante", "colega",    "professora",   "professor",
             "recem-nascido", "recem-nascida", "rn",        "gemeo",     "gemea",        "filiacao",
             "conjuge"},
         role::title);
    // Keys with an inner period. key() drops only a final period, so "Sr.a" and "Sr.ª" both fold
    // to "sr.a" and are found here.
    give(t, {"sr.a", "sr.ta", "sr.as"}, role::title);
    // Strong titles are the forms of address and naming words; the patient and kinship words are
    // not among them.
    give(t,
         {"sr", "sra", "srta", "sr.a", "sr.ta", "sr.as", "senhor", "senhora", "dona", "d", "dna", "chamada", "chamado",
          "chama-se"},
         role::strongTitle);
    // The abbreviation bit is what lets words() cut "Sra.Ana" after the period. "dr" is left out,
    // so "Dr.Silva" stays whole.
    give(t, {"sr", "sra", "srta", "sr.a", "sr.ta", "sr.as", "pac", "pct", "pcte", "d", "dna", "resp"},
         role::abbreviation);
    // First words of the phrases pairRoles knows, such as "filho" of "filho de", "se" of "se
    // chama" and "boa" of "boa noite".
    give(t,
         {"rn", "filho", "filha", "recem-nascido", "recem-nascida", "recem", "nome", "de", "se", "conhecida",
          "conhecido", "bom", "boa"},
         role::pairStart);
    // Linking words that may sit inside a name, as in "Maria das Graças". The untitled-name rules
    // step over one only when name words stand on both sides.
    give(t, {"da", "de", "do", "dos", "das", "e"}, role::connector);
    give(t, {"materna", "materno", "paterna", "paterno", "legal"}, role::relationQualifier);
    give(t, {"ola", "oi", "prezada", "prezado", "prezadas", "prezados", "querida", "querido"}, role::greeting);
    // The identity guard's non-names; then more words that are never names.
    give(t, {"crohn",    "parkinson", "alzheimer",   "down",      "cushing",   "addison", "graves",  "hashimoto",
             "kawasaki", "guillain",  "barre",       "wilson",    "hodgkin",   "raynaud", "marfan",  "turner",
             "glasgow",  "apgar",     "chagas",      "fallot",    "osler",     "gram",    "doppler", "holter",
             "sofa",     "curb",      "hospital",    "clinica",   "uti",       "hoje",    "ontem",   "dr",
             "dra",      "equipe",    "plantonista", "sintetico", "sintetica", "alfa",    "beta"},
         role::notAName | role::guardNotAName);
    // The doctor titles are not names, but unlike "dr" and "dra" above they carry no guardNotAName
    // bit.
    give(t, {"doutor", "doutora"}, role::notAName);
    // The untitled-name rules report no name that starts right after one of these words: in "Dra.
    // Ana Souza", Ana Souza is the clinician.
    give(t, {"dr",          "dra",       "doutor",     "doutora", "enf",       "enfa",          "enfermeira",
             "enfermeiro",  "prof",      "profa",      "fisio",   "residente", "interno",       "interna",
             "plantonista", "preceptor", "preceptora", "crm",     "coren",     "nutricionista", "fisioterapeuta",
             "psicologa",   "psicologo", "tecnica",    "tecnico", "assistente"},
         role::clinician);
    // Words of grammar that the word list also carries capitalised because place names begin with them.
    give(t, {"sem",    "nao",   "com",    "em",    "entre",  "dentro", "fora",   "me",    "era",   "fica", "passa",
             "volta",  "sai",   "ver",    "dar",   "abaixo", "acima",  "alem",   "ate",   "apos",  "sob",  "sobre",
             "desde",  "para",  "por",    "pela",  "pelo",   "pelas",  "pelos",  "muito", "pouco", "mais", "menos",
             "bem",    "mal",   "ja",     "ainda", "sempre", "nunca",  "tambem", "so",    "agora", "aqui", "ali",
             "la",     "onde",  "quando", "como",  "que",    "porque", "pois",   "mas",   "ou",    "nem",  "o",
             "a",      "os",    "as",     "um",    "uma",    "uns",    "umas",   "sua",   "seus",  "suas", "este",
             "esta",   "esse",  "essa",   "isso",  "isto",   "ele",    "ela",    "eles",  "elas",  "na",   "no",
             "nas",    "nos",   "ao",     "aos",   "num",    "numa",   "sim",    "nada",  "tudo",  "todo", "toda",
             "todos",  "todas", "outro",  "outra", "mesmo",  "mesma",  "cada",   "qual",  "quais", "ha",   "foi",
             "estava", "tem",   "teve"},
         role::notAName);
    // Heads of eponyms and named scales: a name after them is a disease, a sign or a test.
    give(t, {"sinal",   "sinais",   "doenca",        "sindrome",  "escala",    "escore",   "score",    "manobra",
             "teste",   "metodo",   "classificacao", "criterio",  "criterios", "reflexo",  "triade",   "tetralogia",
             "formula", "indice",   "regra",         "protocolo", "tecnica",   "cirurgia", "operacao", "procedimento",
             "ponto",   "linha",    "fenomeno",      "lei",       "tumor",     "cisto",    "anomalia", "mal",
             "celulas", "celula",   "nodulos",       "nodulo",    "ligamento", "canal",    "bacilo",   "virus",
             "febre",   "hospital", "maternidade",   "instituto", "clinica",   "unidade",  "posto",    "centro",
             "santa",   "sao",      "rua",           "avenida"},
         role::clinicalHead);
    // Record labels are among the roles that keep a word from being read as a name.
    give(t, {"pront", "prontuario", "matricula", "matr", "registro", "reg", "mrn", "atendimento", "ficha"},
         role::recordLabel);
    // Thoroughfare types: the project's own list of about a hundred names in
    // use in Brazil, not the official one. Those also read as ordinary words
    // ("via", "acesso", "passagem") name a street only in title case.
    give(t, {"rua",         "r",       "avenida",     "av",          "travessa",   "tv",      "trav",
             "alameda",     "al",      "praca",       "pca",         "pc",         "rodovia", "rod",
             "estrada",     "estr",    "largo",       "lgo",         "viela",      "beco",    "ladeira",
             "quadra",      "qd",      "servidao",    "loteamento",  "lot",        "vila",    "vl",
             "passagem",    "psg",     "residencial", "res",         "condominio", "cond",    "conjunto",
             "cj",          "jardim",  "jd",          "parque",      "pq",         "vereda",  "caminho",
             "acesso",      "trevo",   "viaduto",     "marginal",    "ramal",      "galeria", "passarela",
             "boulevard",   "bulevar", "esplanada",   "calcadao",    "escadaria",  "praceta", "rotatoria",
             "contorno",    "anel",    "elevado",     "patio",       "rampa",      "trilha",  "trecho",
             "variante",    "vicinal", "rodoanel",    "cais",        "setor",      "nucleo",  "colonia",
             "distrito",    "povoado", "comunidade",  "favela",      "morro",      "recanto", "chacara",
             "sitio",       "fazenda", "granja",      "estancia",    "quinta",     "aldeia",  "assentamento",
             "balneario",   "bosque",  "corredor",    "entrequadra", "eixo",       "via",     "quarteirao",
             "superquadra", "sqn",     "sqs",         "shin",        "shis",       "cln",     "cls",
             "qnm",         "qnn",     "qnl",         "qsa",         "qsb",        "qsc",     "qsd",
             "qi",          "ql",      "travessao",   "subida",      "descida",    "ponte",   "atalho",
             "estradao",    "linha",   "gleba",       "lote"},
         role::street);
    // Street words that are also ordinary words or bare letters, such as "via", "linha" and "r".
    // The street list above carries them as streets too.
    give(t,
         {"vila",     "passagem", "residencial", "conjunto", "jardim",   "parque",     "caminho", "acesso",   "trevo",
          "ramal",    "galeria",  "contorno",    "anel",     "elevado",  "patio",      "rampa",   "trilha",   "trecho",
          "variante", "setor",    "nucleo",      "colonia",  "distrito", "comunidade", "morro",   "recanto",  "quinta",
          "eixo",     "via",      "subida",      "descida",  "ponte",    "atalho",     "linha",   "corredor", "bosque",
          "lote",     "marginal", "r",           "al",       "pc",       "res",        "cond",    "lot"},
         role::commonStreet);
    // Parts of an address after the street, such as flat, block, house, lot and floor. Some sector
    // codes and "chacara" are streets as well.
    give(t, {"apto", "ap",   "apartamento", "bloco",  "bl",    "casa",     "cs",  "l",   "sqn",      "sqs",
             "shin", "shis", "cln",         "cls",    "qnm",   "qnn",      "qnl", "qsa", "qsb",      "qsc",
             "qsd",  "qi",   "ql",          "lote",   "lt",    "quadra",   "qd",  "q",   "conjunto", "cj",
             "sala", "loja", "andar",       "fundos", "torre", "edificio", "ed",  "km",  "modulo",   "chacara"},
         role::dwellingUnit);
    // Marks before a house number. "no" and "n" are also document cues and "no" is also a grammar
    // word, each bit coming from its own list.
    give(t, {"n", "no", "numero", "num", "km"}, role::houseNumberMark);
    // Short forms of street types; the plain subset below leaves out "tv", "al", "pca" and "pc".
    give(t, {"r", "av", "tv", "trav", "al", "pca", "pc", "rod", "estr"}, role::streetAbbreviation);
    give(t, {"av", "trav", "rod", "estr", "r"}, role::plainStreetAbbreviation);
    // Rural properties. "rancho" is here but in no street list.
    give(t, {"sitio", "fazenda", "chacara", "granja", "estancia", "rancho", "gleba", "assentamento"},
         role::ruralProperty);
    // Full and three-letter months, folded, so "março" is "marco". Month is one of the not-a-name
    // roles, so the untitled-name rules never take "Mar" or "Set" for a name word.
    give(t, {"janeiro",  "fevereiro", "marco",    "abril",    "maio", "junho", "julho", "agosto",
             "setembro", "outubro",   "novembro", "dezembro", "jan",  "fev",   "mar",   "abr",
             "mai",      "jun",       "jul",      "ago",      "set",  "out",   "nov",   "dez"},
         role::month);
    // Words naming a document or contact number. Through documentCue, each of them is also a
    // not-a-name word to the untitled-name rules.
    give(t, {"cpf", "cns",      "rg",         "sus",     "cartao", "identidade", "documento", "doc",
             "tel", "telefone", "fone",       "celular", "cel",    "contato",    "whatsapp",  "whats",
             "zap", "cep",      "passaporte", "nis",     "pis",    "ctps"},
         role::documentCue | role::documentLabel);
    // Words that open a document or record number: "ID 4567", "nº do atendimento", "código do paciente".
    give(t,
         {"id", "cnh", "pasep", "senha", "titulo", "codigo", "cod", "no", "n", "n\u00B0", "numero", "atendimento",
          "ficha"},
         role::documentCue);
    // Labels of expiry and batch; "lote" is also a street and a dwelling word.
    give(t, {"validade", "val", "vence", "vencimento", "venc", "lote", "fab", "fabricacao"}, role::expiryLabel);
    // Words after which a date may follow; "em", "desde" and "ate" are also grammar words.
    give(t,
         {"em", "dia", "data", "nasc", "nascido", "nascida", "nascimento", "dn", "desde", "ate", "admissao", "alta",
          "internado", "internada", "internacao", "obito", "dum", "dpp", "dt"},
         role::dateCue);
    // The care events repeat the date cues except "ate" and add events such as "consulta", "parto"
    // or "queda".
    give(t, {"em",       "dia",      "data",     "nasc",      "nascido",   "nascida",     "nascimento",  "dn",
             "desde",    "admissao", "alta",     "internado", "internada", "internacao",  "obito",       "dum",
             "dpp",      "dt",       "consulta", "retorno",   "cirurgia",  "aniversario", "parto",       "exame",
             "coleta",   "vacina",   "vacinado", "vacinada",  "operado",   "operada",     "transferido", "transferida",
             "atendido", "atendida", "evento",   "acidente",  "queda",     "chegada",     "inicio",      "reavaliacao",
             "agendado", "agendada", "marcado",  "marcada",   "previsto",  "prevista"},
         role::careEvent);
    // Units of time, dose, volume and measure. Single letters such as "a", "m" and "d" are among
    // them, which is why rolesOf turns an accented one-letter word into notAName.
    give(t,
         {"anos",      "ano",        "a",       "meses",     "mes",    "m",         "dias",  "dia",         "d",
          "semanas",   "semana",     "sem",     "horas",     "hora",   "h",         "hs",    "min",         "minutos",
          "seg",       "kg",         "g",       "mg",        "mcg",    "ml",        "l",     "cm",          "mm",
          "ui",        "vezes",      "x",       "cp",        "cps",    "gotas",     "gts",   "comprimidos", "doses",
          "episodios", "mmhg",       "bpm",     "irpm",      "%",      "metros",    "mg/dl", "g/dl",        "ml/h",
          "ml/kg/h",   "ml/kg",      "mg/kg",   "mg/kg/dia", "meq/l",  "mmol/l",    "u/l",   "ui/l",        "ng/ml",
          "pg/ml",     "mcg/kg/min", "rpm",     "ipm",       "ppm",    "cmh2o",     "mm3",   "/mm3",        "mil",
          "°c",        "ºc",         "c",       "kcal",      "mosm",   "mui/ml",    "fl",    "pg",          "seg.",
          "s",         "ms",         "mv",      "l/min",     "ml/min", "gotas/min", "mgdl",  "unidades",    "u",
          "ampolas",   "amp",        "frascos", "sachês",    "saches", "cc"},
         role::unit);
    // Age units. With a number before them, "45 anos", "3a" and "9 m" read as ages. In capitals,
    // isAge takes only a whole unit word, so "9 M" is not an age.
    give(t, {"anos", "ano", "a", "meses", "m", "dias", "d"}, role::ageUnit);
    // Units that may follow a number in a dose or schedule; unlike the age units, they include
    // doses and weights.
    give(t, {"h",   "hs", "hora",  "horas", "dia",   "dias",       "mg",          "ml",     "mcg",
             "g",   "kg", "cm",    "comp",  "compr", "comprimido", "comprimidos", "cp",     "gotas",
             "gts", "x",  "vezes", "%",     "ano",   "anos",       "meses",       "semana", "semanas"},
         role::scheduleUnit);
    // Words of a name label, as in "nome completo" or "chama-se".
    give(t, {"nome", "apelido", "completo", "social", "chama", "chama-se", "como"}, role::nameLabel);
    // Documents that identify a person. This set is narrower than the document cues: it leaves out
    // the phone and contact words.
    give(t,
         {"id", "cpf", "cns", "rg", "cnh", "passaporte", "nis", "pis", "pasep", "ctps", "senha", "sus", "atendimento",
          "ficha", "identidade", "documento"},
         role::identityDocument);
    // These three lists hold the pieces of labels such as "numero do prontuario", "codigo do
    // paciente" or "titulo de eleitor": the openers, the things numbered, and the words that may
    // complete an opener.
    give(t, {"no", "n", "numero", "codigo", "cod", "titulo", "cartao"}, role::labelOpener);
    give(t, {"paciente", "atendimento", "prontuario", "registro"}, role::numberedThing);
    give(t, {"do", "da", "de", "sus", "nacional", "eleitor", "paciente", "atendimento", "prontuario", "registro"},
         role::labelCompletion);
    // Spelled digits take numberWord from the same map that spelledDigit() reads, so the two
    // agree.
    for (const auto& [word, digit] : spelledDigits()) t[std::string(word)] |= role::numberWord;
    // Larger number words are number words too, but they have no digit in the map, so
    // spelledDigit() returns -1 for them; "dez" is also a month.
    give(t, {"dez", "onze", "doze", "treze", "quinze", "vinte", "trinta"}, role::numberWord);
    // What a note says a patient did or went through, in the third person.
    give(t,
         {"apresentou", "apresenta", "evoluiu",   "evolui",      "evoluindo", "chegou",     "chega",     "refere",
          "referiu",    "relata",    "relatou",   "nega",        "negou",     "queixa",     "queixa-se", "queixou-se",
          "estava",     "esteve",    "foi",       "veio",        "vem",       "compareceu", "comparece", "retornou",
          "retorna",    "deu",       "mantem",    "manteve",     "segue",     "seguiu",     "permanece", "permaneceu",
          "dormiu",     "dorme",     "aceitou",   "aceita",      "tolerou",   "tolera",     "recebeu",   "recebe",
          "iniciou",    "teve",      "tem",       "tossiu",      "vomitou",   "melhorou",   "piorou",    "caiu",
          "nasceu",     "internou",  "sente",     "sentiu",      "mamou",     "mama",       "urinou",    "evacuou",
          "chora",      "chorou",    "comeu",     "acordou",     "procurou",  "procura",    "sofreu",    "fez",
          "faz",        "toma",      "tomou",     "usa",         "usou",      "precisa",    "precisou",  "febril",
          "afebril",    "internado", "internada", "encontra-se", "mora",      "reside",     "trabalha",  "estuda"},
         role::personVerb);
    // Vital signs and laboratory tests: a series of small numbers after them is a series of measurements.
    give(t, {"fc",         "fr",        "pa",         "pas",         "pad",         "pam",         "sat",
             "sato2",      "spo2",      "sao2",       "tax",         "temp",        "temperatura", "t",
             "glicemia",   "glicemias", "hgt",        "dextro",      "dx",          "diurese",     "peso",
             "pesos",      "altura",    "hb",         "ht",          "hct",         "leuco",       "leucocitos",
             "plaq",       "plaquetas", "na",         "k",           "cr",          "creat",       "creatinina",
             "ur",         "ureia",     "pcr",        "lactato",     "ph",          "pco2",        "po2",
             "bic",        "hco3",      "be",         "tgo",         "tgp",         "inr",         "ttpa",
             "tp",         "bt",        "bd",         "bi",          "vhs",         "albumina",    "ca",
             "mg",         "p",         "cl",         "ptt",         "bnp",         "troponina",   "cpk",
             "ck",         "ldh",       "amilase",    "lipase",      "tsh",         "t4",          "bilirrubina",
             "ferritina",  "pressao",   "frequencia", "pulso",       "balanco",     "bh",          "debito",
             "drenagem",   "dreno",     "residuo",    "estase",      "capilares",   "capilar",     "medidas",
             "afericoes",  "pic",       "pvc",        "etco2",       "fio2",        "peep",        "vc",
             "volume",     "escores",   "notas",      "perimetro",   "pc",          "pt",          "pa:",
             "ig",         "apgar",     "capurro",    "hemoglobina", "hematocrito", "glicose",     "sodio",
             "potassio",   "calcio",    "magnesio",   "fosforo",     "cloro",       "gasometria",  "urina",
             "evacuacoes", "mamadas",   "vomitos",    "turno",       "turnos"},
         role::measureLabel);
    // Fields whose value is a person, and fields whose value identifies one.
    give(t, {"nome",       "nomes",        "paciente",     "pacientes",    "mae",       "pai",        "responsavel",
             "filiacao",   "titular",      "informante",   "acompanhante", "contato",   "emergencia", "conjuge",
             "esposa",     "esposo",       "marido",       "genitora",     "genitor",   "avo",        "tia",
             "tio",        "irma",         "irmao",        "filho",        "filha",     "cuidadora",  "cuidador",
             "dependente", "beneficiario", "beneficiaria", "segurado",     "segurada",  "declarante", "name",
             "patient",    "mother",       "father",       "guardian",     "surname",   "sobrenome",  "given",
             "family",     "pessoa",       "usuario",      "usuaria",      "cliente",   "medico",     "medica",
             "enfermeira", "enfermeiro",   "profissional", "solicitante",  "assinatura"},
         role::personKey);
    // Field keys whose value identifies a person, from documents and phones to address, birth
    // date, bed and plate. English keys are included as well.
    give(t,
         {"cpf",           "cns",         "rg",     "sus",     "cartao",      "identidade", "documento", "doc",
          "tel",           "telefone",    "fone",   "celular", "cel",         "whatsapp",   "cep",       "passaporte",
          "nis",           "pis",         "ctps",   "cnh",     "endereco",    "logradouro", "bairro",    "rua",
          "nascimento",    "nasc",        "dn",     "email",   "e-mail",      "prontuario", "matricula", "registro",
          "mrn",           "atendimento", "phone",  "address", "birth",       "birthdate",  "dob",       "ssn",
          "identificador", "codigo",      "numero", "data",    "complemento", "municipio",  "cidade",    "naturalidade",
          "carteirinha",   "convenio",    "leito",  "placa"},
         role::identifierKey);
    // Identifier keys whose value is a place; each of them is also in the identifier list above.
    give(t,
         {
             "endereco",
             "logradouro",
             "bairro",
             "rua",
             "cidade",
             "municipio",
             "naturalidade",
             "complemento",
             "address",
         },
         role::placeKey);
    // What a form says for a field left blank.
    give(t,
         {"ignorado", "ignorada", "desconhecido", "desconhecida", "informado", "informada", "consta", "nenhum",
          "nenhuma", "vazio"},
         role::notAName);
    return t;
  }();
  return t;
}

// Each letter of a folded key with its accented forms, for a pattern over written text.
std::string accentInsensitive(std::string_view key) {
  // Vowels and "c" become a bracket class holding their accented forms, and the regex
  // metacharacters that keys contain are escaped. So "mae" gives "m[aáàâã][eéê]" and "sr.a" gives
  // "sr\.[aáàâã]".
  std::string out;
  for (const char c : key) {
    switch (c) {
      case 'a': out += "[a\u00E1\u00E0\u00E2\u00E3]"; break;
      case 'e': out += "[e\u00E9\u00EA]"; break;
      case 'i': out += "[i\u00ED]"; break;
      case 'o': out += "[o\u00F3\u00F4\u00F5]"; break;
      case 'u': out += "[u\u00FA\u00FC]"; break;
      case 'c': out += "[c\u00E7]"; break;
      case '.':
      case '/':
      case '%':
      case '-':
      case '+':
      case '(':
      case ')':
        out += '\\';
        out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// An unknown key has no roles; callers test bits, so 0 reads as none of them.
Roles roles(std::string_view key) {
  const auto& t = table();
  const auto found = t.find(key);
  return found == t.end() ? Roles{0} : found->second;
}

Roles pairRoles(std::string_view firstKey, std::string_view secondKey) {
  // Two-word phrases live in their own map. Each role set here is what the phrase as a whole
  // means, not the OR of its words' roles.
  static const std::unordered_map<std::string, Roles> pairs = {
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
      {"bom dia", role::greeting},
      {"boa tarde", role::greeting},
      {"boa noite", role::greeting},
  };
  // The lookup key is both words joined by one space, so "filho" and "de" find "filho de". A new
  // string is built on each call.
  const auto found = pairs.find(std::string(firstKey) + " " + std::string(secondKey));
  return found == pairs.end() ? Roles{0} : found->second;
}

std::vector<std::string> keysWith(Roles wanted) {
  std::vector<std::string> keys;
  for (const auto& [key, held] : table()) {
    // A key qualifies when it holds every wanted bit, so with wanted 0 every key qualifies.
    if ((held & wanted) == wanted) keys.push_back(key);
  }
  // Longest first, then alphabetical. In a regex alternation the first branch that matches wins,
  // so "sra" has to come before "sr", or "Sra" would match only as "Sr".
  std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  return keys;
}

std::string alternation(Roles wanted) {
  std::string out;
  for (const auto& key : keysWith(wanted)) {
    if (!out.empty()) out += '|';
    out += accentInsensitive(key);
  }
  return out;
}

std::string alternationOfAny(Roles wanted) {
  std::string out;
  // Takes keys holding any of the wanted bits. It walks keysWith(0) only to keep the longest-first
  // order, then looks each key's roles up again.
  for (const auto& key : keysWith(0)) {
    if (!(roles(key) & wanted)) continue;
    if (!out.empty()) out += '|';
    out += accentInsensitive(key);
  }
  return out;
}

std::string alternationWithout(Roles wanted, Roles unwanted) {
  std::string out;
  for (const auto& key : keysWith(wanted)) {
    // Takes keys with all of wanted and none of unwanted. For example, the street role without
    // commonStreet leaves out "via", "vila" and "r".
    if (roles(key) & unwanted) continue;
    if (!out.empty()) out += '|';
    out += accentInsensitive(key);
  }
  return out;
}

// Returns the digit a spelled word reads as, or -1: "meia" gives 6 and "dez" gives -1.
int spelledDigit(std::string_view key) {
  const auto& digits = spelledDigits();
  const auto found = digits.find(key);
  return found == digits.end() ? -1 : found->second;
}

std::string alternation(Roles wanted, std::size_t length) {
  std::string out;
  for (const auto& key : keysWith(wanted)) {
    // Keeps only keys of exactly length bytes; since their sizes are equal, they come out in
    // alphabetical order. Length counts folded bytes, so "sr.a" has four.
    if (key.size() != length) continue;
    if (!out.empty()) out += '|';
    out += accentInsensitive(key);
  }
  return out;
}

}  // namespace kv::word_table
