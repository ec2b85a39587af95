#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "ProvedoresAgentes.hpp"
#include "WorkspaceModel.hpp"
#include "aplicacao_teste.hpp"
#include "kv/core/secret_store.hpp"
#include "kv/sandbox/agent_tables.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

// The keyring's answer reaches the model through a queued call.
QCoreApplication& app() { return teste::aplicacao("provedores_test"); }

// Stands in for the system keyring: memory behind it, a way to make it fail,
// and a gate that holds its reads until the test opens it.
class ChaveiroFalso : public SecretStoring {
 public:
  std::expected<void, SecretStoreError> set(const SecretBytes& data, std::string_view account) override {
    if (falha) return std::unexpected(SecretStoreError(SecretStoreKeychain{*falha}));
    ++escritas;
    return memoria.set(data, account);
  }
  std::expected<std::optional<SecretBytes>, SecretStoreError> get(std::string_view account) override {
    if (portao) portao->wait();
    if (falha) return std::unexpected(SecretStoreError(SecretStoreKeychain{*falha}));
    return memoria.get(account);
  }
  std::expected<void, SecretStoreError> remove(std::string_view account) override {
    if (falha) return std::unexpected(SecretStoreError(SecretStoreKeychain{*falha}));
    return memoria.remove(account);
  }
  std::optional<std::string> guardada(std::string_view account) {
    const auto valor = memoria.get(account);
    if (!valor || !*valor) return std::nullopt;
    return std::string((*valor)->begin(), (*valor)->end());
  }

  MemorySecretStore memoria;
  std::optional<std::int32_t> falha;
  std::optional<std::shared_future<void>> portao;
  int escritas = 0;
};

struct Evento {
  std::string acao;
  std::string assunto;
  bool operator==(const Evento&) const = default;
};

constexpr const char* chaveLonga = "sk-ant-teste-provedor-ABCDEFGHWXYZ";

class Provedores : public ::testing::Test {
 protected:
  void SetUp() override { app(); }

  std::unique_ptr<ProvedoresAgentes> novo() {
    return std::make_unique<ProvedoresAgentes>(chaveiro, [this](const std::string& acao, const std::string& assunto) {
      eventos.push_back({acao, assunto});
    });
  }
  static QVariantMap estado(const ProvedoresAgentes& p, const char* agente) {
    return p.estados().value(QString::fromUtf8(agente)).toMap();
  }
  // Every text the model gives the screens, in one piece.
  static QString tudo(const ProvedoresAgentes& p) {
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(p.estados())).toJson()) + p.chaveiro().texto();
  }
  // Keyring calls run on their own thread; their answers need the event loop.
  static void esperar(const ProvedoresAgentes& p) { QTRY_VERIFY_WITH_TIMEOUT(!p.ocupado(), 5000); }

  std::shared_ptr<ChaveiroFalso> chaveiro = std::make_shared<ChaveiroFalso>();
  std::vector<Evento> eventos;
};

TEST_F(Provedores, OneRowPerAgentOfTheKeyTable) {
  const auto p = novo();
  QStringList esperado;
  for (const auto& regra : sandbox::keyRules()) esperado.append(QString::fromUtf8(rawValue(regra.agent)));
  EXPECT_EQ(p->agentes(), esperado);
  EXPECT_FALSE(p->agentes().contains("ollama"));
  EXPECT_EQ(estado(*p, "claude").value("variavel").toString(), "ANTHROPIC_API_KEY");
  EXPECT_EQ(estado(*p, "claude").value("estado").toString(), "sem chave");
  // An agent without a key row is left alone.
  p->salvarChave("ollama", chaveLonga, false);
  p->adicionarHost("ollama", "llm.exemplo.com:443");
  EXPECT_FALSE(p->chave(AgentID::ollama));
  EXPECT_TRUE(p->hostsExtras(AgentID::ollama).empty());
  EXPECT_TRUE(eventos.empty());
}

TEST_F(Provedores, AKeyNotRememberedStaysInMemoryAndNeverReachesTheKeyring) {
  const auto p = novo();
  QSignalSpy segredos(p.get(), &ProvedoresAgentes::segredosMudaram);
  p->salvarChave("claude", QString(" ") + chaveLonga + "\n", false);

  EXPECT_EQ(p->chave(AgentID::claude), chaveLonga);
  EXPECT_FALSE(p->chave(AgentID::cursor));
  EXPECT_EQ(chaveiro->escritas, 0);
  EXPECT_FALSE(chaveiro->guardada("claude"));
  EXPECT_EQ(p->segredos(), std::vector<std::string>{chaveLonga});
  EXPECT_EQ(segredos.count(), 1);
  const auto linha = estado(*p, "claude");
  EXPECT_TRUE(linha.value("definida").toBool());
  EXPECT_FALSE(linha.value("lembrada").toBool());
  EXPECT_EQ(linha.value("estado").toString(), "definida · só nesta sessão · termina em WXYZ");
  EXPECT_EQ(linha.value("mensagem").toString(), "Chave do Claude salva só na memória desta sessão.");
  EXPECT_EQ(eventos, (std::vector<Evento>{{"chave.definir", "claude"}}));
  EXPECT_FALSE(tudo(*p).contains(chaveLonga));
}

TEST_F(Provedores, ARememberedKeyIsFiledAndReadBackAtTheNextStart) {
  {
    const auto p = novo();
    p->salvarChave("codex", chaveLonga, true);
    EXPECT_EQ(estado(*p, "codex").value("mensagem").toString(), "Guardando a chave do Codex no chaveiro do sistema…");
    EXPECT_EQ(p->chave(AgentID::codex), chaveLonga) << "usable at once, before the keyring answers";
    esperar(*p);
    EXPECT_EQ(chaveiro->guardada("codex"), chaveLonga);
    EXPECT_EQ(estado(*p, "codex").value("estado").toString(), "definida · no chaveiro do sistema · termina em WXYZ");
    EXPECT_EQ(estado(*p, "codex").value("mensagem").toString(), "Chave do Codex salva no chaveiro do sistema.");
  }
  const auto depois = novo();
  QSignalSpy segredos(depois.get(), &ProvedoresAgentes::segredosMudaram);
  EXPECT_FALSE(depois->chave(AgentID::codex));
  depois->carregar();
  esperar(*depois);
  EXPECT_EQ(depois->chave(AgentID::codex), chaveLonga);
  EXPECT_TRUE(estado(*depois, "codex").value("lembrada").toBool());
  EXPECT_EQ(segredos.count(), 1);
  EXPECT_EQ(depois->chaveiro().texto(), "");
  // Unticked on a later save: the filed copy goes, the new key stays in memory.
  depois->salvarChave("codex", "sk-outra-chave-de-teste", false);
  esperar(*depois);
  EXPECT_FALSE(chaveiro->guardada("codex"));
  EXPECT_EQ(depois->chave(AgentID::codex), "sk-outra-chave-de-teste");
  EXPECT_FALSE(estado(*depois, "codex").value("lembrada").toBool());

  // Unticked before the keyring even answered the filing: still nothing left there.
  depois->salvarChave("grok", chaveLonga, true);
  depois->salvarChave("grok", "sk-grok-so-na-memoria", false);
  esperar(*depois);
  EXPECT_FALSE(chaveiro->guardada("grok"));
  EXPECT_FALSE(estado(*depois, "grok").value("lembrada").toBool());
  EXPECT_EQ(estado(*depois, "grok").value("mensagem").toString(), "Chave do Grok salva só na memória desta sessão.");
}

TEST_F(Provedores, ForgettingRemovesTheKeyFromMemoryAndFromTheKeyring) {
  const auto p = novo();
  p->salvarChave("grok", chaveLonga, true);
  p->salvarChave("cursor", "cursor-chave-1", false);
  esperar(*p);
  ASSERT_EQ(chaveiro->guardada("grok"), chaveLonga);
  p->esquecerChave("grok");
  esperar(*p);
  EXPECT_FALSE(p->chave(AgentID::grok));
  EXPECT_FALSE(chaveiro->guardada("grok"));
  EXPECT_EQ(p->segredos(), std::vector<std::string>{"cursor-chave-1"});
  EXPECT_EQ(estado(*p, "grok").value("estado").toString(), "sem chave");
  EXPECT_EQ(estado(*p, "grok").value("mensagem").toString(), "Chave do Grok esquecida.");
  // A key of 16 characters or fewer shows no ending at all.
  EXPECT_EQ(estado(*p, "cursor").value("estado").toString(), "definida · só nesta sessão");
  EXPECT_EQ(eventos.back(), (Evento{"chave.esquecer", "grok"}));

  // One filed in an earlier session and not read yet goes too; nothing to audit here.
  ASSERT_TRUE(chaveiro->memoria.set(SecretBytes{'x', 'y', 'z', 'w', '1', '2', '3', '4'}, "copilot"));
  const auto quantos = eventos.size();
  p->esquecerChave("copilot");
  esperar(*p);
  EXPECT_FALSE(chaveiro->guardada("copilot"));
  EXPECT_EQ(estado(*p, "copilot").value("mensagem").toString(), "Não havia chave do Copilot para esquecer.");
  EXPECT_EQ(eventos.size(), quantos);
}

TEST_F(Provedores, BadKeysAreRefusedWithAMessageAndNothingIsKept) {
  struct Caso {
    QString chave;
    QString mensagem;
  };
  const std::vector<Caso> casos = {
      {"", "Digite a chave antes de salvar."},
      {"   \n", "Digite a chave antes de salvar."},
      {"sk-ant parte-dois", "A chave não pode ter espaços, tabulações nem quebras de linha."},
      {"sk-ant\tparte-dois", "A chave não pode ter espaços, tabulações nem quebras de linha."},
      {"sk-ant\nparte-dois", "A chave não pode ter espaços, tabulações nem quebras de linha."},
      // The redactor hides only secrets of 8 characters or more.
      {"sk-1234", "Chave curta demais: uma chave de provedor tem pelo menos 8 caracteres. Cole a chave inteira."},
  };
  const auto p = novo();
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.chave.toStdString());
    p->salvarChave("claude", caso.chave, true);
    EXPECT_EQ(estado(*p, "claude").value("mensagem").toString(), caso.mensagem);
    EXPECT_EQ(estado(*p, "claude").value("mensagemTipo").toString(), "erro");
  }
  EXPECT_FALSE(p->chave(AgentID::claude));
  EXPECT_EQ(chaveiro->escritas, 0);
  EXPECT_TRUE(eventos.empty());
}

TEST_F(Provedores, AKeyringThatFailsKeepsTheKeyInMemoryAndSaysSo) {
  chaveiro->falha = 7;
  const auto p = novo();
  p->carregar();
  esperar(*p);
  EXPECT_EQ(p->chaveiro().texto(),
            "O chaveiro do sistema não respondeu (erro 7): as chaves ficam só na memória desta sessão.");
  EXPECT_EQ(p->chaveiro().tipoNome(), "atencao");
  p->salvarChave("claude", chaveLonga, true);
  EXPECT_EQ(p->chave(AgentID::claude), chaveLonga);
  EXPECT_FALSE(estado(*p, "claude").value("lembrada").toBool());
  EXPECT_EQ(estado(*p, "claude").value("mensagem").toString(),
            "O chaveiro do sistema não está disponível: a chave do Claude fica só na memória desta sessão.");

  // Failing only when asked to file: the same, told by the save itself.
  const auto outro = std::make_shared<ChaveiroFalso>();
  outro->falha = 3;
  ProvedoresAgentes semLeitura(outro, [](const std::string&, const std::string&) {});
  semLeitura.salvarChave("grok", chaveLonga, true);
  esperar(semLeitura);
  EXPECT_EQ(semLeitura.chave(AgentID::grok), chaveLonga);
  EXPECT_EQ(estado(semLeitura, "grok").value("mensagem").toString(),
            "O chaveiro do sistema recusou a chave: a do Grok fica só na memória desta sessão.");
  EXPECT_TRUE(semLeitura.chaveiro().texto().contains("erro 3"));

  // No keyring at all: memory only, from the start.
  ProvedoresAgentes nenhum(nullptr, [](const std::string&, const std::string&) {});
  nenhum.carregar();
  EXPECT_FALSE(nenhum.ocupado());
  nenhum.salvarChave("grok", chaveLonga, true);
  EXPECT_EQ(nenhum.chave(AgentID::grok), chaveLonga);
  EXPECT_EQ(estado(nenhum, "grok").value("mensagemTipo").toString(), "atencao");
}

TEST_F(Provedores, AKeyTypedWhileTheKeyringIsReadWins) {
  ASSERT_TRUE(chaveiro->memoria.set(SecretBytes{'a', 'n', 't', 'i', 'g', 'a', '-', '1'}, "claude"));
  ASSERT_TRUE(chaveiro->memoria.set(SecretBytes{'a', 'n', 't', 'i', 'g', 'a', '-', '2'}, "grok"));
  std::promise<void> abrir;
  chaveiro->portao = abrir.get_future().share();
  const auto p = novo();
  p->carregar();
  EXPECT_TRUE(p->ocupado());
  EXPECT_EQ(p->chaveiro().texto(), "Lendo as chaves lembradas no chaveiro do sistema…");
  p->salvarChave("claude", chaveLonga, false);
  abrir.set_value();
  esperar(*p);
  EXPECT_EQ(p->chave(AgentID::claude), chaveLonga);
  EXPECT_EQ(p->chave(AgentID::grok), "antiga-2");
}

TEST(ProvedoresHosts, HostPortIsReadOrRefusedWithItsReason) {
  const std::string formato = "Endereço inválido: use HOST:PORTA, por exemplo api.exemplo.com:443.";
  const std::string nome =
      "Nome de host inválido: cada parte entre pontos tem de 1 a 63 letras, dígitos ou hífens, sem hífen nas pontas.";
  const std::string ipv6 = "Endereço IPv6 inválido: escreva-o entre colchetes, por exemplo [2001:db8::1]:443.";
  const std::string ipv4 = "Endereço IPv4 inválido: quatro números de 0 a 255, por exemplo 10.0.0.5:11434.";
  const std::string local =
      "Este computador (localhost, 127.0.0.1, ::1) não pode ser host extra: o sandbox não alcança os serviços locais. "
      "Para um modelo local, use o Ollama.";
  struct Caso {
    std::string texto;
    std::optional<sandbox::Endpoint> lido;
    std::string mensagem;
  };
  const std::vector<Caso> casos = {
      {"api.exemplo.com:443", sandbox::Endpoint{"api.exemplo.com", 443}, ""},
      {"  LLM.Hospital.local:8443 ", sandbox::Endpoint{"llm.hospital.local", 8443}, ""},
      {"10.0.0.5:11434", sandbox::Endpoint{"10.0.0.5", 11434}, ""},
      {"[2001:db8::1]:443", sandbox::Endpoint{"2001:db8::1", 443}, ""},
      {"modelo:1", sandbox::Endpoint{"modelo", 1}, ""},
      {"modelo:65535", sandbox::Endpoint{"modelo", 65535}, ""},
      {"api.exemplo.com", std::nullopt, formato},
      {"api.exemplo.com:0", std::nullopt, formato},
      {"api.exemplo.com:65536", std::nullopt, formato},
      {"api.exemplo.com:44a", std::nullopt, formato},
      {":443", std::nullopt, formato},
      {"https://api.exemplo.com:443", std::nullopt, formato},
      {"api exemplo.com:443", std::nullopt, formato},
      {"api..exemplo.com:443", std::nullopt, nome},
      {"api-.exemplo.com:443", std::nullopt, nome},
      {"api.exemplo.com.:443", std::nullopt, nome},
      {std::string(64, 'a') + ".com:443", std::nullopt, nome},
      {"[2001:db8::zz]:443", std::nullopt, formato},
      {"[1:2:3]:443", std::nullopt, ipv6},
      {"999.1.1.1:443", std::nullopt, ipv4},
      {"10.0.0:443", std::nullopt, ipv4},
      {"192.168.0.20:8443", sandbox::Endpoint{"192.168.0.20", 8443}, ""},
      {"127.0.0.1:8789", std::nullopt, local},
      {"127.1.2.3:11434", std::nullopt, local},
      {"0.0.0.0:80", std::nullopt, local},
      {"[::1]:8790", std::nullopt, local},
      {"[::ffff:127.0.0.1]:8789", std::nullopt, local},
      {"LocalHost:8080", std::nullopt, local},
      {"painel.localhost:8080", std::nullopt, local},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    const auto lido = ProvedoresAgentes::lerHost(caso.texto);
    if (caso.lido) {
      ASSERT_TRUE(lido.has_value()) << lido.error();
      EXPECT_EQ(*lido, *caso.lido);
    } else {
      ASSERT_FALSE(lido.has_value());
      EXPECT_EQ(lido.error(), caso.mensagem);
    }
  }
}

TEST_F(Provedores, ExtraHostsAreAddedRemovedShownAndAudited) {
  const auto p = novo();
  p->adicionarHost("claude", "LLM.hospital.local:8443");
  EXPECT_EQ(p->hostsExtras(AgentID::claude), (std::vector<sandbox::Endpoint>{{"llm.hospital.local", 8443}}));
  EXPECT_TRUE(p->hostsExtras(AgentID::grok).empty());
  auto linha = estado(*p, "claude");
  EXPECT_EQ(linha.value("hosts").toStringList(), QStringList{"llm.hospital.local:8443"});
  EXPECT_EQ(linha.value("mensagem").toString(), "llm.hospital.local:8443 permitido para o Claude.");
  QStringList fixos;
  for (const auto& e : sandbox::endpoints(AgentID::claude)) fixos.append(QString::fromStdString(sandbox::text(e)));
  EXPECT_EQ(linha.value("fixos").toStringList(), fixos);

  // Already there, in the provider's own table or in the extras: nothing changes.
  p->adicionarHost("claude", "llm.hospital.local:8443");
  EXPECT_EQ(estado(*p, "claude").value("mensagem").toString(), "llm.hospital.local:8443 já está na lista do Claude.");
  ASSERT_FALSE(fixos.isEmpty());
  p->adicionarHost("claude", fixos.front().toUpper());
  EXPECT_EQ(estado(*p, "claude").value("mensagemTipo").toString(), "atencao");
  p->adicionarHost("claude", "api.exemplo.com:0");
  EXPECT_EQ(estado(*p, "claude").value("mensagemTipo").toString(), "erro");
  EXPECT_EQ(p->hostsExtras(AgentID::claude).size(), 1U);

  p->adicionarHost("claude", "[2001:db8::1]:443");
  EXPECT_EQ(estado(*p, "claude").value("hosts").toStringList(),
            (QStringList{"llm.hospital.local:8443", "[2001:db8::1]:443"}));
  p->removerHost("claude", "llm.hospital.local:8443");
  p->removerHost("claude", "nunca.esteve.la:443");
  EXPECT_EQ(p->hostsExtras(AgentID::claude), (std::vector<sandbox::Endpoint>{{"2001:db8::1", 443}}));
  EXPECT_EQ(eventos, (std::vector<Evento>{{"host.permitir", "claude llm.hospital.local:8443"},
                                          {"host.permitir", "claude [2001:db8::1]:443"},
                                          {"host.remover", "claude llm.hospital.local:8443"}}));
}

TEST_F(Provedores, NoScreenAuditOrReplyOfTheWorkspaceShowsAKey) {
  WorkspaceModel workspace(std::make_shared<MemorySecretStore>(), chaveiro);
  workspace.provedores()->salvarChave("cursor", chaveLonga, true);
  workspace.provedores()->adicionarHost("cursor", "llm.hospital.local:8443");
  workspace.provedores()->esquecerChave("grok");
  workspace.provedores()->salvarChave("grok", QString(chaveLonga) + "-2", false);

  const auto segredos = workspace.segredosConhecidos();
  EXPECT_NE(std::ranges::find(segredos, std::string(chaveLonga)), segredos.end());

  // A request that carries the key: the run panel and the reply redact it.
  workspace.setAutorizaTrecho(true);
  workspace.setComando(QString("/fluxo planejar revisar o acesso com ") + chaveLonga);
  workspace.enviarComando();
  const QString chave = QString::fromUtf8(chaveLonga);
  EXPECT_FALSE(workspace.transcricao().contains(chave));
  EXPECT_FALSE(workspace.painelTrecho().contains(chave));
  EXPECT_FALSE(QJsonDocument(QJsonObject::fromVariantMap(workspace.painelEntrega())).toJson().contains(chaveLonga));

  ASSERT_GE(workspace.auditoria().size(), 3U);
  for (const auto& evento : workspace.auditoria()) {
    EXPECT_EQ(evento.subject.find(chaveLonga), std::string::npos) << evento.action;
    EXPECT_EQ(evento.action.find(chaveLonga), std::string::npos);
  }
  for (const auto& evento : workspace.painelAuditoria()->eventos())
    EXPECT_FALSE(QJsonDocument(QJsonObject::fromVariantMap(evento.toMap())).toJson().contains(chaveLonga));
  EXPECT_FALSE(tudo(*workspace.provedores()).contains(chave));
}

}  // namespace
}  // namespace kv
