/*
 * Builds the two predefined containers: session-only ephemeral cookies, and one persistent
 * clinical partition.
 */
#include "kv/browser/private_container.hpp"

namespace kv {

PrivateContainer PrivateContainer::ephemeral() { return {"efemero", "Sessão efêmera", false}; }

PrivateContainer PrivateContainer::clinical() { return {"clinico", "Contêiner clínico", true}; }

}  // namespace kv
