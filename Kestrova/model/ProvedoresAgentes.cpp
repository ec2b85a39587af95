/*
 * Holds a row per agent (remembered flag, version, extra hosts, message) with the key values in an
 * in-memory secret store, and mirrors keys to an optional system keyring through one worker
 * thread. Keyring calls are queued by `noChaveiro`, run in order by `trabalhar`, and their answers
 * are posted back to this object's thread, where `pendentes_` drops and `mudou` is emitted. Every
 * change to a row's key bumps its `versao`; an answer or loaded key carrying an older version is
 * ignored, so the latest save or forget wins. A keyring failure makes `chaveiroDisponivel_` false
 * for the rest of the session. Extra hosts pass `lerHost` and are de-duplicated against the
 * provider's fixed endpoints and the row's list.
 */
#include "ProvedoresAgentes.hpp"

#include <arpa/inet.h>

#include <QMetaObject>
#include <algorithm>
#include <cctype>
#include <ranges>

#include "kv/core/enum.hpp"
#include "kv/core/secret_store.hpp"
#include "kv/core/text.hpp"

namespace kv {

namespace {

// Only keys at least this long are hidden by the redactor, so a shorter one
// could be drawn somewhere: it is refused instead.
constexpr std::size_t tamanhoMinimo = 8;
// The last characters are shown only for keys long enough that they give
// nothing useful away.
constexpr std::size_t tamanhoParaFinal = 16;
// A 20-byte key shows " · termina em " and its last 4 characters; a 12-byte key shows nothing
// after its state.
constexpr qsizetype caracteresFinais = 4;

// Audit actions; the subject is the agent's raw value, plus the host text for host actions, never
// a key.
constexpr const char* acaoDefinir = "chave.definir";
constexpr const char* acaoEsquecer = "chave.esquecer";
constexpr const char* acaoHostPermitir = "host.permitir";
constexpr const char* acaoHostRemover = "host.remover";

// The agent's raw value names its account both in the memory store and in the keyring.
std::string conta(AgentID agente) { return std::string(rawValue(agente)); }

QString nome(AgentID agente) { return qs(title(agente)); }

std::string minusculas(std::string texto) {
  // The cast to unsigned char keeps `tolower` defined for bytes above 0x7f.
  std::ranges::transform(texto, texto.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return texto;
}

// -1 stands for an error that carries no keyring status; it appears in the message as "erro -1".
std::int32_t status(const SecretStoreError& erro) {
  const auto* doChaveiro = std::get_if<SecretStoreKeychain>(&erro);
  return doChaveiro ? doChaveiro->status : -1;
}

// "Example.org:443" and "example.org:443" match; the same host on another port does not.
bool mesmoHost(const sandbox::Endpoint& a, const sandbox::Endpoint& b) {
  return a.port == b.port && minusculas(a.host) == minusculas(b.host);
}

// A DNS name: labels of 1 to 63 letters, digits or hyphens, not starting or
// ending with a hyphen, 253 characters at most.
bool nomeValido(std::string_view host) {
  // "a..b" and "a.b." both produce an empty label, so they are refused.
  if (host.empty() || host.size() > 253) return false;
  for (const auto parte : host | std::views::split('.')) {
    const std::string_view rotulo(parte.begin(), parte.end());
    if (rotulo.empty() || rotulo.size() > 63 || rotulo.front() == '-' || rotulo.back() == '-') return false;
  }
  return true;
}

bool soDigitosEPontos(std::string_view host) {
  return std::ranges::all_of(host, [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
}

// This machine itself: reachable from the sandbox only through the bridge a
// local model server gets, never as an extra host, so that Kestrova's own
// loopback services (the remote listener, the console) stay out of reach.
bool ehEstaMaquina(const std::string& host, bool ipv6) {
  if (ipv6) {
    in6_addr endereco{};
    if (inet_pton(AF_INET6, host.c_str(), &endereco) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&endereco) || IN6_IS_ADDR_UNSPECIFIED(&endereco)) return true;
    return IN6_IS_ADDR_V4MAPPED(&endereco) && (endereco.s6_addr[12] == 127 || endereco.s6_addr[12] == 0);
  }
  in_addr endereco{};
  if (inet_pton(AF_INET, host.c_str(), &endereco) == 1) {
    const auto primeiro = static_cast<unsigned char>(ntohl(endereco.s_addr) >> 24);
    return primeiro == 127 || primeiro == 0;
  }
  // Called after lowercasing, so "LocalHost" and "api.LOCALHOST" are caught too.
  return host == "localhost" || host.ends_with(".localhost");
}

}  // namespace

ProvedoresAgentes::ProvedoresAgentes(std::shared_ptr<SecretStoring> chaveiro, Registro registrar, QObject* parent)
    : QObject(parent),
      chaveiro_(std::move(chaveiro)),
      registrar_(std::move(registrar)),
      memoria_(std::make_unique<MemorySecretStore>()),
      chaveiroDisponivel_(chaveiro_ != nullptr) {
  // `try_emplace` leaves one row for an agent listed more than once in the key table.
  for (const auto& regra : sandbox::keyRules()) linhas_.try_emplace(regra.agent);
  // Every path that queues a keyring call first checks `chaveiro_` or `chaveiroDisponivel_`, which
  // starts false without a keyring, so no task is queued when this thread is absent.
  if (chaveiro_) trabalhador_ = std::jthread([this](std::stop_token parar) { trabalhar(std::move(parar)); });
}

// `trabalhador_` is destroyed first; its destructor requests stop and joins, and the worker drains
// the queue before the other members go.
ProvedoresAgentes::~ProvedoresAgentes() = default;

void ProvedoresAgentes::trabalhar(std::stop_token parar) {
  for (;;) {
    std::function<void()> tarefa;
    {
      std::unique_lock trava(filaLock_);
      // Once asked to stop, what is queued still runs: a key the physician
      // asked to remember is filed even if the window closes right after.
      filaSinal_.wait(trava, parar, [this] { return !fila_.empty(); });
      // An empty queue here means stop was requested; tasks still queued after the request keep
      // running one by one.
      if (fila_.empty()) return;
      tarefa = std::move(fila_.front());
      fila_.pop_front();
    }
    // Run outside the lock, so new calls can be queued during a slow keyring call.
    tarefa();
  }
}

template <class R>
void ProvedoresAgentes::noChaveiro(std::function<R(SecretStoring&)> chamada, std::function<void(R)> resposta) {
  // Counted on this object's thread and decremented on delivery, so `ocupado` covers queued,
  // running and undelivered calls alike.
  ++pendentes_;
  {
    const std::lock_guard trava(filaLock_);
    // The keyring is captured by shared pointer, so the task keeps it alive whatever happens to
    // `chaveiro_`.
    fila_.push_back([this, chaveiro = chaveiro_, chamada = std::move(chamada), resposta = std::move(resposta)] {
      R resultado = chamada(*chaveiro);
      // The destructor waits for this thread, so `this` is still alive here;
      // a call not yet delivered when it goes is dropped with it.
      QMetaObject::invokeMethod(
          this,
          [this, resposta, resultado = std::move(resultado)]() mutable {
            --pendentes_;
            resposta(std::move(resultado));
            emit mudou();
          },
          Qt::QueuedConnection);
    });
  }
  // Notified after the lock is released, so the worker can take it at once.
  filaSinal_.notify_one();
}

QStringList ProvedoresAgentes::agentes() const {
  QStringList lista;
  for (const auto& regra : sandbox::keyRules()) {
    const QString valor = qs(rawValue(regra.agent));
    // Keeps the first occurrence, in the key table's order.
    if (!lista.contains(valor)) lista.append(valor);
  }
  return lista;
}

QVariantMap ProvedoresAgentes::estados() const {
  QVariantMap mapa;
  for (const auto& [agente, linha] : linhas_) {
    // A key counts as set only once it is in the memory store, whatever the row's flags say.
    const auto valor = chave(agente);
    QString estado = QStringLiteral("sem chave");
    if (valor) {
      estado = linha.lembrada ? QStringLiteral("definida · no chaveiro do sistema")
                              : QStringLiteral("definida · só nesta sessão");
      if (valor->size() >= tamanhoParaFinal)
        estado += QStringLiteral(" · termina em ") + qs(*valor).right(caracteresFinais);
    }
    QStringList hosts;
    for (const auto& host : linha.hosts) hosts.append(qs(sandbox::text(host)));
    QStringList fixos;
    for (const auto& host : sandbox::endpoints(agente)) fixos.append(qs(sandbox::text(host)));
    mapa.insert(qs(rawValue(agente)),
                QVariantMap{{QStringLiteral("nome"), nome(agente)},
                            {QStringLiteral("variavel"), qs(sandbox::keyVariable(agente).value_or(""))},
                            {QStringLiteral("definida"), valor.has_value()},
                            {QStringLiteral("lembrada"), linha.lembrada},
                            {QStringLiteral("estado"), estado},
                            {QStringLiteral("hosts"), hosts},
                            {QStringLiteral("fixos"), fixos},
                            {QStringLiteral("mensagem"), linha.mensagem.texto()},
                            {QStringLiteral("mensagemTipo"), linha.mensagem.tipoNome()}});
  }
  return mapa;
}

ProvedoresAgentes::Linha* ProvedoresAgentes::linha(const QString& agente, AgentID& id) {
  const auto achado = fromRaw<AgentID>(utf8(agente));
  // An unknown raw value, or an agent without a row, gives null and leaves `id` untouched.
  if (!achado) return nullptr;
  const auto it = linhas_.find(*achado);
  if (it == linhas_.end()) return nullptr;
  id = *achado;
  return &it->second;
}

void ProvedoresAgentes::responder(AgentID agente, Resposta resposta) {
  // Callers pass ids already found in `linhas_`, so `operator[]` finds an existing row.
  linhas_[agente].mensagem = std::move(resposta);
  emit mudou();
}

// Emits nothing itself: the delivery that calls it emits `mudou`.
void ProvedoresAgentes::chaveiroFalhou(std::int32_t status) {
  chaveiroDisponivel_ = false;
  chaveiroEstado_ = {QStringLiteral("O chaveiro do sistema não respondeu (erro %1): as chaves ficam só na memória "
                                    "desta sessão.")
                         .arg(status),
                     TipoResposta::atencao};
}

void ProvedoresAgentes::carregar() {
  // Runs once per object; without a keyring there is nothing to read.
  if (!chaveiro_ || carregado_) return;
  carregado_ = true;
  std::vector<Lida> pedidas;
  // Each row's version is taken now, so `receberLidas` can tell which rows changed while the read
  // ran.
  for (const auto& [agente, linha] : linhas_) pedidas.push_back({agente, linha.versao, {}});
  chaveiroEstado_ = {QStringLiteral("Lendo as chaves lembradas no chaveiro do sistema…"), TipoResposta::neutro};
  emit mudou();
  using Leitura = std::expected<std::vector<Lida>, std::int32_t>;
  noChaveiro<Leitura>(
      [pedidas](SecretStoring& chaveiro) -> Leitura {
        std::vector<Lida> lidas;
        for (auto pedida : pedidas) {
          const auto valor = chaveiro.get(conta(pedida.agente));
          // One failed read ends the whole load with its status, and none of the keys read before
          // it is used.
          if (!valor) return std::unexpected(status(valor.error()));
          // No item for this agent: nothing to load for it.
          if (!*valor) continue;
          // Copied into a plain string so the key can travel back to this object's thread inside
          // the result.
          pedida.chave.assign(valor->value().begin(), valor->value().end());
          lidas.push_back(std::move(pedida));
        }
        return lidas;
      },
      [this](Leitura leitura) {
        if (!leitura) {
          chaveiroFalhou(leitura.error());
          return;
        }
        // Clears the "Lendo…" notice before the keys are applied.
        chaveiroEstado_ = {};
        receberLidas(std::move(*leitura));
      });
}

void ProvedoresAgentes::receberLidas(std::vector<Lida> lidas) {
  bool algumaChave = false;
  for (auto& lida : lidas) {
    Linha& linha = linhas_[lida.agente];
    // A row changed since the read started keeps the newer key or its absence; a key shorter than
    // 8 bytes is not loaded.
    if (linha.versao != lida.versao || lida.chave.size() < tamanhoMinimo) continue;
    if (!memoria_->set(SecretBytes(lida.chave.begin(), lida.chave.end()), conta(lida.agente))) continue;
    linha.lembrada = true;
    linha.talvezNoChaveiro = true;
    algumaChave = true;
  }
  // `mudou` comes from the delivery; this signal asks for a new redaction only when a key arrived.
  if (algumaChave) emit segredosMudaram();
}

void ProvedoresAgentes::salvarChave(const QString& agente, const QString& chaveTexto, bool lembrar) {
  AgentID id{};
  Linha* atual = linha(agente, id);
  if (!atual) return;
  // Outer whitespace is trimmed; whitespace left inside is refused by the next check.
  const std::string valor(text::trimWhitespaceAndNewlines(utf8(chaveTexto)));
  if (valor.empty()) {
    responder(id, {QStringLiteral("Digite a chave antes de salvar."), TipoResposta::erro});
    return;
  }
  // Any byte up to 0x20, or 0x7f, is refused; bytes from 0x80 up, such as UTF-8 letters, pass.
  if (std::ranges::any_of(valor, [](unsigned char c) { return c <= ' ' || c == 0x7f; })) {
    responder(id,
              {QStringLiteral("A chave não pode ter espaços, tabulações nem quebras de linha."), TipoResposta::erro});
    return;
  }
  // Counted in bytes: "abc1234" is 7 bytes and is refused.
  if (valor.size() < tamanhoMinimo) {
    responder(id, {QStringLiteral("Chave curta demais: uma chave de provedor tem pelo menos 8 caracteres. Cole a "
                                  "chave inteira."),
                   TipoResposta::erro});
    return;
  }
  Linha& linhaAgente = *atual;
  // Bumped before anything else, so answers still pending for the previous key are ignored.
  ++linhaAgente.versao;
  if (!memoria_->set(SecretBytes(valor.begin(), valor.end()), conta(id))) return;

  Resposta resposta{QStringLiteral("Chave do %1 salva só na memória desta sessão.").arg(nome(id)),
                    TipoResposta::sucesso};
  const unsigned versao = linhaAgente.versao;
  if (lembrar && !chaveiroDisponivel_) {
    linhaAgente.lembrada = false;
    resposta = {QStringLiteral("O chaveiro do sistema não está disponível: a chave do %1 fica só na memória desta "
                               "sessão.")
                    .arg(nome(id)),
                TipoResposta::atencao};
  } else if (lembrar) {
    resposta = {QStringLiteral("Guardando a chave do %1 no chaveiro do sistema…").arg(nome(id)), TipoResposta::neutro};
    // Set before the filing finishes, so a later save without `lembrar`, or a forget, queues a
    // removal that runs after this filing.
    linhaAgente.talvezNoChaveiro = true;
    noChaveiro<std::expected<void, SecretStoreError>>(
        [dados = SecretBytes(valor.begin(), valor.end()), conta = conta(id)](SecretStoring& chaveiro) {
          return chaveiro.set(dados, conta);
        },
        [this, id, versao](std::expected<void, SecretStoreError> guardada) {
          Linha& depois = linhas_[id];
          // Marks the keyring unavailable even when the answer belongs to an older version.
          if (!guardada) chaveiroFalhou(status(guardada.error()));
          // A later save or a forget has the last word.
          if (depois.versao != versao) return;
          depois.lembrada = guardada.has_value();
          depois.mensagem =
              guardada ? Resposta{QStringLiteral("Chave do %1 salva no chaveiro do sistema.").arg(nome(id)),
                                  TipoResposta::sucesso}
                       : Resposta{QStringLiteral("O chaveiro do sistema recusou a chave: a do %1 fica só na memória "
                                                 "desta sessão.")
                                      .arg(nome(id)),
                                  TipoResposta::atencao};
        });
  } else if (linhaAgente.talvezNoChaveiro && chaveiroDisponivel_) {
    // Not to be remembered any more: the copy filed earlier goes.
    linhaAgente.lembrada = false;
    linhaAgente.talvezNoChaveiro = false;
    removerDoChaveiro(id, versao,
                      QStringLiteral("Chave do %1 salva só na memória, mas o chaveiro do sistema não apagou a cópia "
                                     "anterior.")
                          .arg(nome(id)));
  }
  // Audited for every accepted save, whichever branch ran, with the agent as subject.
  registrar_(acaoDefinir, conta(id));
  // The message set here may be replaced by the keyring's answer if the version is unchanged when
  // it arrives.
  responder(id, std::move(resposta));
  emit segredosMudaram();
}

void ProvedoresAgentes::removerDoChaveiro(AgentID id, unsigned versao, QString seFalhar) {
  noChaveiro<std::expected<void, SecretStoreError>>(
      [conta = conta(id)](SecretStoring& chaveiro) { return chaveiro.remove(conta); },
      [this, id, versao, seFalhar](std::expected<void, SecretStoreError> removida) {
        // A successful removal leaves the row's message as it was.
        if (removida) return;
        chaveiroFalhou(status(removida.error()));
        // A row changed since the removal was queued keeps its newer message.
        if (linhas_[id].versao == versao) linhas_[id].mensagem = {seFalhar, TipoResposta::atencao};
      });
}

void ProvedoresAgentes::esquecerChave(const QString& agente) {
  AgentID id{};
  Linha* atual = linha(agente, id);
  if (!atual) return;
  // A key counts when it is in memory or the row was marked as remembered.
  const bool tinha = chave(id).has_value() || atual->lembrada;
  // The new version makes pending keyring answers for the old key be ignored.
  const unsigned versao = ++atual->versao;
  (void)memoria_->remove(conta(id));
  atual->lembrada = false;
  atual->talvezNoChaveiro = false;
  // Also when none was read: one may be filed there from an earlier session.
  if (chaveiroDisponivel_) {
    // Queued even when nothing was held in memory.
    removerDoChaveiro(
        id, versao,
        QStringLiteral("Chave do %1 esquecida nesta sessão, mas o chaveiro do sistema não a apagou.").arg(nome(id)));
  }
  // With nothing to forget there is no audit and no redaction signal.
  if (!tinha) {
    responder(id, {QStringLiteral("Não havia chave do %1 para esquecer.").arg(nome(id)), TipoResposta::neutro});
    return;
  }
  registrar_(acaoEsquecer, conta(id));
  responder(id, {QStringLiteral("Chave do %1 esquecida.").arg(nome(id)), TipoResposta::sucesso});
  emit segredosMudaram();
}

// " [::1]:8080 " is trimmed, parsed as IPv6 and refused as this machine; "Api.Example.org:443"
// passes as "api.example.org:443".
std::expected<sandbox::Endpoint, std::string> ProvedoresAgentes::lerHost(std::string_view texto) {
  const std::string limpo(text::trimWhitespace(texto));
  auto endpoint = sandbox::parseEndpoint(limpo);
  if (!endpoint) return endpoint;
  // IPv6 is recognised by the opening bracket of the trimmed text.
  const bool ipv6 = limpo.starts_with('[');
  if (ipv6) {
    in6_addr endereco{};
    if (inet_pton(AF_INET6, endpoint->host.c_str(), &endereco) != 1) {
      return std::unexpected(
          std::string("Endereço IPv6 inválido: escreva-o entre colchetes, por exemplo [2001:db8::1]:443."));
    }
  } else if (soDigitosEPontos(endpoint->host)) {
    in_addr endereco{};
    if (inet_pton(AF_INET, endpoint->host.c_str(), &endereco) != 1) {
      return std::unexpected(
          std::string("Endereço IPv4 inválido: quatro números de 0 a 255, por exemplo 10.0.0.5:11434."));
    }
  } else if (!nomeValido(endpoint->host)) {
    return std::unexpected(
        std::string("Nome de host inválido: cada parte entre pontos tem de 1 a 63 letras, dígitos ou hífens, sem "
                    "hífen nas pontas."));
  }
  // Names and IPv4 text are lowercased so duplicate checks and the localhost test compare alike;
  // IPv6 text is kept as typed.
  if (!ipv6) endpoint->host = minusculas(endpoint->host);
  if (ehEstaMaquina(endpoint->host, ipv6)) {
    return std::unexpected(
        std::string("Este computador (localhost, 127.0.0.1, ::1) não pode ser host extra: o sandbox não alcança os "
                    "serviços locais. Para um modelo local, use o Ollama."));
  }
  return endpoint;
}

void ProvedoresAgentes::adicionarHost(const QString& agente, const QString& hostPorta) {
  AgentID id{};
  Linha* atual = linha(agente, id);
  if (!atual) return;
  const auto endpoint = lerHost(utf8(hostPorta));
  if (!endpoint) {
    responder(id, {qs(endpoint.error()), TipoResposta::erro});
    return;
  }
  // Describes the normalized endpoint, not the text as typed.
  const QString descrito = qs(sandbox::text(*endpoint));
  const auto igual = [&](const sandbox::Endpoint& outro) { return mesmoHost(outro, *endpoint); };
  // A host already among the provider's fixed endpoints or the row's extras is not added again.
  if (std::ranges::any_of(sandbox::endpoints(id), igual) || std::ranges::any_of(atual->hosts, igual)) {
    responder(id, {QStringLiteral("%1 já está na lista do %2.").arg(descrito, nome(id)), TipoResposta::atencao});
    return;
  }
  atual->hosts.push_back(*endpoint);
  registrar_(acaoHostPermitir, conta(id) + " " + sandbox::text(*endpoint));
  responder(id, {QStringLiteral("%1 permitido para o %2.").arg(descrito, nome(id)), TipoResposta::sucesso});
}

void ProvedoresAgentes::removerHost(const QString& agente, const QString& hostPorta) {
  AgentID id{};
  Linha* atual = linha(agente, id);
  if (!atual) return;
  const auto endpoint = lerHost(utf8(hostPorta));
  // Invalid text, or a host not on the list, changes nothing and shows no message.
  if (!endpoint) return;
  const auto it = std::ranges::find_if(atual->hosts, [&](const auto& outro) { return mesmoHost(outro, *endpoint); });
  if (it == atual->hosts.end()) return;
  // Taken before the erase, which invalidates `it`.
  const std::string descrito = sandbox::text(*it);
  atual->hosts.erase(it);
  registrar_(acaoHostRemover, conta(id) + " " + descrito);
  responder(id, {QStringLiteral("%1 removido da lista do %2.").arg(qs(descrito), nome(id)), TipoResposta::sucesso});
}

std::optional<std::string> ProvedoresAgentes::chave(AgentID agente) const {
  const auto valor = memoria_->get(conta(agente));
  // Both a failed read and an absent key give nullopt.
  if (!valor || !*valor) return std::nullopt;
  return std::string(valor->value().begin(), valor->value().end());
}

std::vector<sandbox::Endpoint> ProvedoresAgentes::hostsExtras(AgentID agente) const {
  const auto it = linhas_.find(agente);
  // A copy of the row's list; empty for an agent without a row.
  return it == linhas_.end() ? std::vector<sandbox::Endpoint>{} : it->second.hosts;
}

std::vector<std::string> ProvedoresAgentes::segredos() const {
  std::vector<std::string> lista;
  // In `AgentID` order, with one entry per agent that holds a key.
  for (const auto& [agente, linha] : linhas_) {
    if (auto valor = chave(agente)) lista.push_back(std::move(*valor));
  }
  return lista;
}

}  // namespace kv
