#pragma once
// A named browsing container: where the private browser keeps (or does not
// keep) its cookies.

#include <string>

namespace kv {

struct PrivateContainer {
  std::string id;    // used in the cookie partition name
  std::string name;  // shown in refusal messages
  bool persistent = false;
  bool operator==(const PrivateContainer&) const = default;

  // "efemero" / "Sessão efêmera": cookies live only as long as the session.
  static PrivateContainer ephemeral();
  // "clinico" / "Contêiner clínico": one stable partition.
  static PrivateContainer clinical();
};

}  // namespace kv
