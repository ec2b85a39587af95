/*
 * Runs the sandbox for real, with the init program and probe named by the KV_SANDBOX_INIT and
 * KV_SYSCALL_PROBE macros. The tests cover the seccomp rules, the return of project changes as a
 * file list and a diff, which host paths are visible inside, the bubblewrap command line, and
 * which install tree a tool outside /usr brings in.
 */
#include "kv/sandbox/sandbox_session.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_tools.hpp"
#include "kv/sandbox/bubblewrap.hpp"
#include "kv/sandbox/seccomp_filter.hpp"

namespace kv::sandbox {
namespace {

namespace fs = std::filesystem;

// Only the init program is set; everything else keeps the SandboxSettings defaults.
SandboxSettings settings() {
  SandboxSettings result;
  result.initProgram = KV_SANDBOX_INIT;
  return result;
}

TEST(SandboxSession, EveryFilterRuleRefusesItsCallAndTheRestStillWorks) {
  std::vector<std::pair<std::string, std::string>> expected;
  // Each filter rule id is passed to the probe, which must print recusado with the rule's errno
  // name. socket.tcp is added as a call that must still pass.
  for (const auto& rule : SeccompFilter::rules()) {
    expected.emplace_back(std::string(rule.id), rule.error == ENOSYS ? "recusado ENOSYS" : "recusado EPERM");
  }
  expected.emplace_back("socket.tcp", "passou");
  for (const auto& [id, verdict] : expected) {
    SandboxRequest request;
    request.agent = AgentID::claude;
    request.program = KV_SYSCALL_PROBE;
    request.arguments = {id};
    request.timeoutSeconds = 20;
    const auto outcome = run(request, settings());
    ASSERT_TRUE(outcome.has_value()) << id << ": " << outcome.error();
    EXPECT_TRUE(outcome->standardOutput.starts_with(verdict))
        << id << ": " << outcome->standardOutput << outcome->standardError;
  }
}

TEST(SandboxSession, TheWorkingCopyStartsAsTheProjectAndItsChangesComeBackAsADiff) {
  const kv::testing::FakeWorld world;
  const fs::path project = world.root / "projeto";
  fs::create_directories(project / "sub");
  std::ofstream(project / "a.txt") << "linha 1\nlinha 2\n";
  std::ofstream(project / "sub" / "b.txt") << "apagar\n";
  std::ofstream(project / "imagem.bin") << std::string("\x89PNG\0\0", 6);
  // The script first checks that it sees the project's files in its working directory, exiting
  // with 9 otherwise. It then edits, deletes and creates files and writes binary content.
  world.install(AgentID::codex,
                "test -f sub/b.txt || exit 9; printf 'linha 1\\nlinha nova\\n' > a.txt; rm sub/b.txt; "
                "echo criado > c.txt; printf '\\0\\1' > imagem.bin; echo feito");
  SandboxRequest request;
  request.agent = AgentID::codex;
  request.program = (world.bin / "codex").string();
  request.projectFolder = project.string();
  request.timeoutSeconds = 20;
  const auto outcome = run(request, settings());
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->exitCode, 0) << outcome->standardError;
  // Changes come back sorted by path, each with a kind and a binary flag. The binary file is
  // listed but kept out of the diff text.
  EXPECT_EQ(outcome->files, (std::vector<FileChange>{{"a.txt", "alterado", false},
                                                     {"c.txt", "criado", false},
                                                     {"imagem.bin", "alterado", true},
                                                     {"sub/b.txt", "removido", false}}));
  EXPECT_NE(outcome->diff.find("--- a/a.txt\n+++ b/a.txt\n"), std::string::npos) << outcome->diff;
  EXPECT_NE(outcome->diff.find("-linha 2\n+linha nova\n"), std::string::npos) << outcome->diff;
  EXPECT_NE(outcome->diff.find("+++ b/c.txt\n@@ -0,0 +1 @@\n+criado\n"), std::string::npos) << outcome->diff;
  EXPECT_EQ(outcome->diff.find("imagem.bin"), std::string::npos) << "binary files are only named";
  // The picked folder keeps its original contents and files, so the tool worked on a copy.
  std::ifstream original(project / "a.txt");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(original)), {}), "linha 1\nlinha 2\n")
      << "the picked folder is never written";
  EXPECT_TRUE(fs::exists(project / "sub" / "b.txt"));
}

TEST(SandboxSession, EverySystemMountIsThereInsideAndNothingElseOfTheHost) {
  std::string script = "for p in";
  for (const auto& mount : systemMounts()) script += " " + std::string(mount.path);
  script += " /root /home/agente /srv /var /opt; do test -e $p && echo \"$p\"; done";
  SandboxRequest request;
  request.agent = AgentID::grok;
  request.program = "/bin/sh";
  request.arguments = {"-c", script};
  request.timeoutSeconds = 20;
  const auto outcome = run(request, settings());
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  for (const auto& mount : systemMounts()) {
    std::error_code error;
    // Mount paths missing on this host are skipped. symlink_status is used, so a dangling link
    // still counts as present.
    if (!fs::exists(fs::symlink_status(mount.path, error))) continue;
    EXPECT_NE(outcome->standardOutput.find(std::string(mount.path) + "\n"), std::string::npos) << mount.id;
  }
  // Host paths that are not mounted must be invisible, while /home/agente must exist inside.
  for (const std::string hidden : {"/root\n", "/srv\n", "/var\n", "/opt\n"}) {
    EXPECT_EQ(outcome->standardOutput.find(hidden), std::string::npos) << hidden;
  }
  EXPECT_NE(outcome->standardOutput.find("/home/agente\n"), std::string::npos);
}

TEST(SandboxSession, TheCommandLineCarriesNoKeyAndOnlyTheAllowedMounts) {
  Layout layout;
  layout.initProgram = "/opt/kestrova/libexec/kestrova-sandbox-init";
  layout.agent = AgentID::claude;
  layout.program = "/usr/bin/claude";
  layout.arguments = {"-p", "pedido"};
  // The key travels by descriptor number with its variable name, so its value never appears among
  // the arguments.
  layout.keyDescriptor = 4;
  layout.hostHome = "/home/medica";
  const auto args = command(layout);
  const std::string joined = [&] {
    std::string all;
    for (const auto& a : args) all += a + " ";
    return all;
  }();
  for (const std::string flag :
       {"--unshare-all ", "--unshare-user ", "--die-with-parent ", "--new-session ", "--clearenv ", "--cap-drop ALL ",
        "--remount-ro / ", "--chave-var ANTHROPIC_API_KEY --chave-fd 4 "}) {
    EXPECT_NE(joined.find(flag), std::string::npos) << flag;
  }
  // Neither the host home, nor --bind, nor --share-net may appear.
  EXPECT_EQ(joined.find("/home/medica"), std::string::npos) << "the home never appears";
  EXPECT_EQ(joined.find("--bind "), std::string::npos) << "nothing of the host is writable";
  EXPECT_EQ(joined.find("--share-net"), std::string::npos);
}

TEST(SandboxSession, AToolOutsideUsrBringsOnlyItsOwnInstallTree) {
  struct Case {
    std::string program;
    std::vector<std::string> trees;
  };
  // A tool under /usr brings nothing. Under /opt or a versioned node tree, it brings the tree
  // above bin. Under ~/.local/bin, it brings only that directory. Any other program brings only
  // its own path.
  const std::vector<Case> cases = {
      {"/usr/bin/claude", {}},
      {"/opt/codex/bin/codex", {"/opt/codex"}},
      {"/home/medica/.nvm/versions/node/v20/bin/codex", {"/home/medica/.nvm/versions/node/v20"}},
      // ~/.local/bin's parent is ~/.local, shared with keyrings and the like.
      {"/home/medica/.local/bin/cursor-agent", {"/home/medica/.local/bin"}},
      {"/tmp/copilot", {"/tmp/copilot"}},
      {"/home/medica/grok", {"/home/medica/grok"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(installTrees(c.program, "/home/medica"), c.trees) << c.program;
  }
}

}  // namespace
}  // namespace kv::sandbox
