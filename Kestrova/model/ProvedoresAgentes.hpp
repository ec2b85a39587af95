#pragma once
// The provider keys and the extra hosts of the agents, set on the security
// screen. One row per agent whose tool needs a key (the sandbox's key
// table). A key is held in memory for the session; only when the physician
// asks for it is it also filed in the system keyring, from where it is read
// back at the next start. A key is never shown back, logged or audited: the
// screens get "definida" and at most its last characters, and every key held
// is on the workspace's list of texts no screen may draw.

#include <QtQmlIntegration/qqmlintegration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ModeloComum.hpp"
#include "Resposta.hpp"
#include "kv/agents/agent_id.hpp"
#include "kv/sandbox/agent_tables.hpp"

namespace kv {

class SecretStoring;
class MemorySecretStore;

class ProvedoresAgentes : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Só o workspace cria os provedores.")
  // The agents with a provider key, raw values in the key table's order. The
  // list never changes, so the rows on screen keep their fields and focus.
  Q_PROPERTY(QStringList agentes READ agentes CONSTANT)
  // Per agent: nome, variavel, definida, lembrada, estado, hosts (the extra
  // "host:porta" entries), fixos (the provider's own), mensagem, mensagemTipo.
  Q_PROPERTY(QVariantMap estados READ estados NOTIFY mudou)
  // The system keyring: being read, unavailable, or nothing to say.
  Q_PROPERTY(kv::Resposta chaveiro READ chaveiro NOTIFY mudou)

 public:
  // The keyring items are filed under this service, one account per agent.
  static constexpr const char* servicoChaveiro = "kestrova-provedores";

  // `chaveiro`: the system keyring, or null when there is none to use.
  ProvedoresAgentes(std::shared_ptr<SecretStoring> chaveiro, Registro registrar, QObject* parent = nullptr);
  // Waits for a keyring read still going.
  ~ProvedoresAgentes() override;

  QStringList agentes() const;
  QVariantMap estados() const;
  Resposta chaveiro() const { return chaveiroEstado_; }

  // Reads the remembered keys, once. Every keyring call (this read, filing,
  // removing) runs in order on a thread of its own, since the Secret Service
  // can be slow, absent or waiting for the user to unlock it; the answers
  // come back on this object's thread. A key typed meanwhile wins.
  Q_INVOKABLE void carregar();
  // Keyring calls still under way.
  [[nodiscard]] bool ocupado() const { return pendentes_ > 0; }

  // `lembrar`: also file it in the system keyring; otherwise it lives only
  // in memory, and a copy the keyring held before is removed.
  Q_INVOKABLE void salvarChave(const QString& agente, const QString& chave, bool lembrar);
  // Out of memory and out of the keyring.
  Q_INVOKABLE void esquecerChave(const QString& agente);
  Q_INVOKABLE void adicionarHost(const QString& agente, const QString& hostPorta);
  Q_INVOKABLE void removerHost(const QString& agente, const QString& hostPorta);

  // For the sandboxed run of the agent's step, read on this object's thread
  // when the run is prepared: the key for the tool's environment only (never
  // a command line), and the hosts added to the agent's endpoint table.
  [[nodiscard]] std::optional<std::string> chave(AgentID agente) const;
  [[nodiscard]] std::vector<sandbox::Endpoint> hostsExtras(AgentID agente) const;
  // Every key held: no screen, log or audit subject may show one.
  [[nodiscard]] std::vector<std::string> segredos() const;

  // "host:porta" as the extra-host list takes it, or why not (Portuguese).
  [[nodiscard]] static std::expected<sandbox::Endpoint, std::string> lerHost(std::string_view texto);

 signals:
  void mudou();
  // A key came or went: texts drawn elsewhere are redacted again.
  void segredosMudaram();

 private:
  struct Linha {
    bool lembrada = false;
    // A copy may be in the keyring (read from it, or asked to be filed).
    bool talvezNoChaveiro = false;
    // Bumped by every change, so that a keyring read started earlier does
    // not bring back a key forgotten or replaced meanwhile.
    unsigned versao = 0;
    std::vector<sandbox::Endpoint> hosts;
    Resposta mensagem;
  };
  struct Lida {
    AgentID agente;
    unsigned versao;
    std::string chave;
  };

  // Runs `chamada` on the keyring thread, then `resposta` with its result
  // on this object's thread.
  template <class R>
  void noChaveiro(std::function<R(SecretStoring&)> chamada, std::function<void(R)> resposta);
  void trabalhar(std::stop_token parar);
  // Removes the agent's filed key; on failure, `seFalhar` becomes the row's
  // message unless the row changed since.
  void removerDoChaveiro(AgentID agente, unsigned versao, QString seFalhar);

  Linha* linha(const QString& agente, AgentID& id);
  void responder(AgentID agente, Resposta resposta);
  void receberLidas(std::vector<Lida> lidas);
  // The keyring failed: say so, and from then on keep keys in memory only.
  void chaveiroFalhou(std::int32_t status);

  std::shared_ptr<SecretStoring> chaveiro_;
  Registro registrar_;
  std::unique_ptr<MemorySecretStore> memoria_;
  std::map<AgentID, Linha> linhas_;
  Resposta chaveiroEstado_;
  bool chaveiroDisponivel_ = true;
  bool carregado_ = false;
  int pendentes_ = 0;
  std::mutex filaLock_;
  std::condition_variable_any filaSinal_;
  std::deque<std::function<void()>> fila_;
  // Last, so that it stops (finishing what was asked) before anything it uses goes.
  std::jthread trabalhador_;
};

}  // namespace kv
