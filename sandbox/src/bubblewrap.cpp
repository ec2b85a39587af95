/*
 * Builds the bubblewrap argument list that runs one tool inside a sandbox. command walks the fixed
 * systemMounts table and adds three size-capped tmpfs mounts. It then bind-mounts read-only the
 * tool's install trees from installTrees, the init helper, and the optional project folder and
 * proxy socket, and sets variables from environment(). After the first "--" come the init helper's
 * own options; after a second "--" come the tool and its arguments. Everything comes from the
 * Layout, except that command and installTrees look at the host filesystem to resolve the
 * program's path and to tell whether each system link path is a symlink.
 */
#include "kv/sandbox/bubblewrap.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kv::sandbox {

namespace fs = std::filesystem;

// Host paths the sandbox sees, in the order command emits them; each kind maps to one bubblewrap
// option in command's switch, and command reads only the kind and the path, not the leading label.
const std::vector<MountRule>& systemMounts() {
  static const std::vector<MountRule> rules = {
      {"usr", MountKind::readOnly, "/usr"},
      {"bin", MountKind::systemLink, "/bin"},
      {"sbin", MountKind::systemLink, "/sbin"},
      {"lib", MountKind::systemLink, "/lib"},
      {"lib32", MountKind::systemLink, "/lib32"},
      {"lib64", MountKind::systemLink, "/lib64"},
      {"libx32", MountKind::systemLink, "/libx32"},
      {"certificados", MountKind::readOnlyIfAny, "/etc/ssl/certs"},
      {"openssl", MountKind::readOnlyIfAny, "/etc/ssl/openssl.cnf"},
      {"ld-cache", MountKind::readOnlyIfAny, "/etc/ld.so.cache"},
      {"ld-conf", MountKind::readOnlyIfAny, "/etc/ld.so.conf"},
      {"ld-conf-d", MountKind::readOnlyIfAny, "/etc/ld.so.conf.d"},
      {"alternativas", MountKind::readOnlyIfAny, "/etc/alternatives"},
      {"nsswitch", MountKind::readOnlyIfAny, "/etc/nsswitch.conf"},
      {"passwd", MountKind::readOnlyIfAny, "/etc/passwd"},
      {"group", MountKind::readOnlyIfAny, "/etc/group"},
      {"fuso", MountKind::readOnlyIfAny, "/etc/localtime"},
      {"proc", MountKind::proc, "/proc"},
      {"dev", MountKind::dev, "/dev"},
  };
  return rules;
}

// Variables environment() may set, in this order, matched by the second field; any name
// environment has no branch for (the proxy names) is set to the proxy address only when a proxy
// socket exists and the agent is not ollama.
const std::vector<EnvironmentRule>& environmentRules() {
  static const std::vector<EnvironmentRule> rules = {
      {"caminho", "PATH"},
      {"idioma", "LANG"},
      {"terminal", "TERM"},
      {"casa", "HOME"},
      {"pasta", "PWD"},
      {"proxy.https", "HTTPS_PROXY"},
      {"proxy.https-min", "https_proxy"},
      {"proxy.http", "HTTP_PROXY"},
      {"proxy.http-min", "http_proxy"},
      {"proxy.todos", "ALL_PROXY"},
      {"proxy.todos-min", "all_proxy"},
      {"ollama", "OLLAMA_HOST"},
  };
  return rules;
}

namespace {

// Accepts 1 to 63 characters drawn from letters, digits and _ - . @; "C.UTF-8" passes, while an
// empty value or "xterm 256" (space) fails and environment falls back to its default.
bool plain(const std::string& value) {
  return !value.empty() && value.size() < 64 && std::all_of(value.begin(), value.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '@';
  });
}

// Judged lexically without touching the disk: equal paths give "." and count as within, /usr/bin
// against /usr gives "bin" (within), /opt/x against /usr starts with ".." (not within), and a
// relative path against an absolute one gives an empty result (not within).
bool within(const fs::path& inner, const fs::path& outer) {
  const auto relative = inner.lexically_relative(outer);
  return !relative.empty() && *relative.begin() != "..";
}

// Directories shared with everything else on the machine: never mounted whole.
bool shared(const fs::path& directory, const std::optional<std::string>& hostHome) {
  // Compared exactly, so /opt itself is shared but /opt/tool is not.
  static const std::vector<fs::path> system = {"/",      "/tmp", "/var", "/var/tmp",  "/home", "/root",
                                               "/etc",   "/run", "/dev", "/proc",     "/sys",  "/mnt",
                                               "/media", "/srv", "/opt", "/usr/local"};
  if (std::find(system.begin(), system.end(), directory) != system.end()) return true;
  if (hostHome) {
    const fs::path home = fs::path(*hostHome).lexically_normal();
    // The home directory, any directory containing it (such as /home for /home/user), and
    // home/.local are shared; a deeper path such as home/.local/bin is not.
    if (directory == home || within(home, directory) || directory == home / ".local") return true;
  }
  return false;
}

// Address the tool's proxy variables point at, on the loopback port given by proxyBridgePort.
std::string proxyAddress() { return "http://127.0.0.1:" + std::to_string(proxyBridgePort); }

}  // namespace

// Picks host directories to bind read-only so the program can run, skipping anything under /usr,
// which is already mounted. It takes the file's parent, one level higher if that parent is named
// bin, then falls back to the file's parent or the file alone when that choice is a shared
// directory. Example: /home/user/.local/bin/tool gives /home/user/.local, which is shared, so the
// tree is /home/user/.local/bin; /opt/run gives /opt, shared, and its parent /opt too, so only the
// file /opt/run is bound.
std::vector<std::string> installTrees(const std::string& program, const std::optional<std::string>& hostHome) {
  std::vector<std::string> trees;
  std::error_code error;
  const fs::path found = fs::path(program).lexically_normal();
  const fs::path real = fs::canonical(found, error);
  // Both the path as given and its resolved target are mounted so a symlinked launcher still finds
  // its real file; when canonical fails the same path appears twice and the duplicate check keeps
  // one.
  for (const fs::path& file : {found, error ? found : real}) {
    if (within(file, "/usr")) continue;
    fs::path directory = file.parent_path();
    if (directory.filename() == "bin") directory = directory.parent_path();
    fs::path tree =
        shared(directory, hostHome) ? (shared(file.parent_path(), hostHome) ? file : file.parent_path()) : directory;
    if (std::find(trees.begin(), trees.end(), tree.string()) == trees.end()) trees.push_back(tree.string());
  }
  // A tree inside another is mounted with it.
  std::vector<std::string> outermost;
  // Drops any tree lying inside another: /opt/tool and /opt/tool/lib leave only /opt/tool.
  for (const auto& tree : trees) {
    const bool inner = std::any_of(trees.begin(), trees.end(),
                                   [&](const std::string& other) { return other != tree && within(tree, other); });
    if (!inner) outermost.push_back(tree);
  }
  return outermost;
}

// Builds the --setenv pairs in environmentRules order; HOME and PWD always point at the sandbox's
// own tmpfs paths, never at host values.
std::vector<std::pair<std::string, std::string>> environment(const Layout& layout) {
  const bool ollama = layout.agent == AgentID::ollama;
  const bool bridged = layout.proxySocket.has_value();
  const std::string toolDirectory = fs::path(layout.program).parent_path().string();
  std::vector<std::pair<std::string, std::string>> result;
  for (const auto& rule : environmentRules()) {
    const std::string name(rule.name);
    if (name == "PATH") {
      std::string path = "/usr/local/bin:/usr/bin:/bin";
      // The tool's own directory goes first unless it is empty or already listed: program
      // /opt/tool/bin/run gives /opt/tool/bin:/usr/local/bin:/usr/bin:/bin.
      if (!toolDirectory.empty() && toolDirectory != "/usr/bin" && toolDirectory != "/bin")
        path = toolDirectory + ":" + path;
      result.emplace_back(name, path);
    } else if (name == "LANG") {
      result.emplace_back(name, layout.language && plain(*layout.language) ? *layout.language : "C.UTF-8");
    } else if (name == "TERM") {
      result.emplace_back(name, layout.terminal && plain(*layout.terminal) ? *layout.terminal : "dumb");
    } else if (name == "HOME") {
      result.emplace_back(name, std::string(homePath));
    } else if (name == "PWD") {
      result.emplace_back(name, std::string(workPath));
    } else if (name == "OLLAMA_HOST") {
      // Only the ollama agent gets OLLAMA_HOST, pointed at its bridge port; for ollama the proxy
      // variables are never set, even with a proxy socket.
      if (ollama) result.emplace_back(name, "http://127.0.0.1:" + std::to_string(bridgePort(AgentID::ollama)));
    } else if (bridged && !ollama) {
      result.emplace_back(name, proxyAddress());
    }
  }
  return result;
}

// The fixed options put the tool in new namespaces, including its own user namespace, drop every
// capability, and clear the inherited environment so only the --setenv pairs below reach it.
std::vector<std::string> command(const Layout& layout) {
  std::vector<std::string> args = {"--unshare-all", "--unshare-user", "--die-with-parent",
                                   "--new-session", "--clearenv",     "--cap-drop",
                                   "ALL",           "--hostname",     "kestrova"};
  for (const auto& mount : systemMounts()) {
    const std::string path(mount.path);
    switch (mount.kind) {
      case MountKind::readOnly: args.insert(args.end(), {"--ro-bind", path, path}); break;
      case MountKind::readOnlyIfAny: args.insert(args.end(), {"--ro-bind-try", path, path}); break;
      case MountKind::proc: args.insert(args.end(), {"--proc", path}); break;
      case MountKind::dev: args.insert(args.end(), {"--dev", path}); break;
      // Recreated as the same symlink when the host path is one (it then resolves into the bound
      // /usr), bound as is when it is a real directory, and skipped when missing.
      case MountKind::systemLink: {
        std::error_code error;
        const auto status = fs::symlink_status(path, error);
        if (error || !fs::exists(status)) break;
        if (fs::is_symlink(status)) {
          args.insert(args.end(), {"--symlink", fs::read_symlink(path, error).string(), path});
        } else {
          args.insert(args.end(), {"--ro-bind", path, path});
        }
        break;
      }
    }
  }
  // Each --size must come right before the --tmpfs it limits.
  auto tmpfs = [&](std::uint64_t bytes, std::string_view path) {
    args.insert(args.end(), {"--size", std::to_string(bytes), "--tmpfs", std::string(path)});
  };
  tmpfs(layout.tmpBytes, "/tmp");
  tmpfs(layout.homeBytes, homePath);
  tmpfs(layout.workBytes, workPath);
  for (const auto& tree : installTrees(layout.program, layout.hostHome)) {
    args.insert(args.end(), {"--ro-bind", tree, tree});
  }
  // The init helper is bound at a fixed inside path, so the command after "--" can name it
  // wherever it lives on the host.
  args.insert(args.end(), {"--ro-bind", layout.initProgram, std::string(initInsidePath)});
  if (layout.projectFolder) args.insert(args.end(), {"--ro-bind", *layout.projectFolder, std::string(basePath)});
  if (layout.proxySocket) args.insert(args.end(), {"--ro-bind", *layout.proxySocket, std::string(proxySocketPath)});
  // The sandbox's own root stays as bubblewrap built it: only the three
  // size-capped tmpfs mounts are writable.
  args.insert(args.end(), {"--remount-ro", "/"});
  for (const auto& [name, value] : environment(layout)) args.insert(args.end(), {"--setenv", name, value});
  args.insert(args.end(), {"--chdir", std::string(workPath)});
  // The number is a descriptor the child already holds; the session passes the filter at that
  // number.
  if (layout.seccompDescriptor >= 0) args.insert(args.end(), {"--seccomp", std::to_string(layout.seccompDescriptor)});
  // From here on the arguments belong to the init helper: work path, optional base folder, bridge
  // port and proxy socket, key variable and descriptor, report descriptor, then its own "--"
  // before the tool.
  args.insert(args.end(), {"--", std::string(initInsidePath), "--trabalho", std::string(workPath)});
  if (layout.projectFolder) args.insert(args.end(), {"--base", std::string(basePath)});
  if (layout.proxySocket) {
    args.insert(args.end(),
                {"--ponte", std::to_string(bridgePort(layout.agent)), "--proxy", std::string(proxySocketPath)});
  }
  // The key options appear only when the agent has a key variable and a descriptor was given, so
  // the helper never looks for a key otherwise.
  if (const auto variable = keyVariable(layout.agent); variable && layout.keyDescriptor >= 0) {
    args.insert(args.end(),
                {"--chave-var", std::string(*variable), "--chave-fd", std::to_string(layout.keyDescriptor)});
  }
  if (layout.reportDescriptor >= 0)
    args.insert(args.end(), {"--relatorio-fd", std::to_string(layout.reportDescriptor)});
  args.push_back("--");
  args.push_back(layout.program);
  args.insert(args.end(), layout.arguments.begin(), layout.arguments.end());
  return args;
}

}  // namespace kv::sandbox
