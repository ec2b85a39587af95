/*
 * Tests the guard that refuses process invocations carrying forbidden flags or visible secrets. It
 * also covers the unquoted public description of an invocation and the Redactor that scrubs
 * secrets from text and log lines. validate either succeeds or carries an error whose message is
 * one of two fixed refusal texts. The tables pin which inputs trigger each refusal and which
 * refusal wins when both apply.
 */
#include "kv/core/invocation_guard.hpp"

#include <gtest/gtest.h>

#include "kv/core/redactor.hpp"

namespace kv {
namespace {

// These must match the guard's refusal texts byte for byte.
const std::string flagRefusal = "A invocação foi recusada: contém uma flag proibida.";
const std::string secretRefusal = "A invocação foi recusada: um segredo apareceria na linha de comando.";

TEST(InvocationGuard, ForbiddenFlagsInTheirOrder) {
  // Both the list and its order are pinned exactly.
  EXPECT_EQ(InvocationGuard::forbiddenFlags,
            (std::array<std::string_view, 6>{"--force", "--yolo", "--dangerously-skip-permissions", "--api-key",
                                             "bypasspermissions", "--dangerously-bypass-approvals-and-sandbox"}));
}

struct ArgumentCase {
  std::string argument;
  bool banned;
};

TEST(InvocationGuard, BannedArguments) {
  // The cases show the rule. Letter case is ignored, and a flag counts when it is the whole
  // argument or the part before '='. bypasspermissions also counts as the value after '='. A
  // longer word, a single dash, a leading prefix or a later '=' part is allowed.
  const std::vector<ArgumentCase> cases = {
      {"--force", true},
      {"--yolo", true},
      {"--YOLO", true},
      {"--API-KEY=sk-123", true},
      {"--api-key=", true},
      {"--api-key", true},
      {"--dangerously-skip-permissions", true},
      {"bypassPermissions", true},
      {"BYPASSPERMISSIONS", true},
      {"bypasspermissions=1", true},
      {"--permission-mode=bypassPermissions", true},
      {"--PERMISSION-MODE=BYPASSPERMISSIONS", true},
      {"--dangerously-bypass-approvals-and-sandbox", true},
      {"--Dangerously-Bypass-Approvals-And-Sandbox", true},
      {"--permission-mode=default", false},
      {"--permission-mode=plan", false},
      {"--permission-mode=bypassPermissionsX", false},
      {"--note=a=bypasspermissions", false},
      {"--forceful", false},
      {"--force-color", false},
      {"-force", false},
      {"--api-keys", false},
      {"--permission-mode", false},
      {"", false},
      {"x--force", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InvocationGuard::isBanned(c.argument), c.banned) << c.argument;
    // Each argument is also passed to validate with no secrets, which must refuse exactly the
    // banned ones with the flag message.
    const auto verdict = InvocationGuard::validate({"cursor-agent", {"-p", c.argument}, {}, {}}, {});
    EXPECT_EQ(verdict.has_value(), !c.banned) << c.argument;
    if (!verdict) {
      EXPECT_EQ(verdict.error().message(), flagRefusal);
    }
  }
}

struct SecretCase {
  std::string name;
  ProcessInvocation invocation;
  std::vector<std::string> secrets;
  std::optional<std::string> refusal;
};

TEST(InvocationGuard, Secrets) {
  // The cases show that only the executable and the arguments are searched, not the third field or
  // the environment. Secrets shorter than eight characters are skipped, and matching is
  // case-sensitive. Arguments behave as if joined by line feeds, so a secret spanning two
  // arguments is caught only when it holds a line feed at the join. The seven 'ã' case falls below
  // the limit even though it takes more than eight bytes.
  const std::vector<SecretCase> cases = {
      {"seven characters are too short to count", {"tool", {"abcdefg"}, {}, {}}, {"abcdefg"}, {}},
      {"eight characters are refused", {"tool", {"x", "abcdefgh"}, {}, {}}, {"abcdefgh"}, secretRefusal},
      {"inside a longer argument", {"tool", {"--token-is-abcdefgh-here"}, {}, {}}, {"abcdefgh"}, secretRefusal},
      {"in the executable", {"/opt/abcdefgh/tool", {}, {}, {}}, {"abcdefgh"}, secretRefusal},
      {"only in the environment", {"tool", {"-p"}, "/tmp/abcdefgh", {{"KEY", "abcdefgh"}}}, {"abcdefgh"}, {}},
      {"split across two arguments", {"tool", {"abcd", "efgh"}, {}, {}}, {"abcdefgh"}, {}},
      {"split with a line feed at the split point", {"tool", {"abcd", "efgh"}, {}, {}}, {"abcd\nefgh"}, secretRefusal},
      {"case-sensitive", {"tool", {"ABCDEFGH"}, {}, {}}, {"abcdefgh"}, {}},
      {"eight characters counted as graphemes, not bytes", {"tool", {"ãããããããã"}, {}, {}}, {"ããããããã"}, {}},
      {"flag reported before the secret", {"tool", {"abcdefgh", "--yolo"}, {}, {}}, {"abcdefgh"}, flagRefusal},
      {"second secret of the list", {"tool", {"zzzzzzzzz"}, {}, {}}, {"short", "abcdefgh", "zzzzzzzzz"}, secretRefusal},
  };
  // A flag is reported before any secret, and every listed secret is tried, not just the first.
  for (const auto& c : cases) {
    const auto verdict = InvocationGuard::validate(c.invocation, c.secrets);
    if (c.refusal) {
      ASSERT_FALSE(verdict.has_value()) << c.name;
      // The error equals one built from the same message, and description returns the plain text.
      EXPECT_EQ(verdict.error(), AgentDispatchError::message(*c.refusal)) << c.name;
      EXPECT_EQ(verdict.error().description(), *c.refusal) << c.name;
    } else {
      EXPECT_TRUE(verdict.has_value()) << c.name;
    }
  }
}

TEST(InvocationGuard, PublicDescriptionIsUnquoted) {
  const ProcessInvocation invocation{"cursor-agent", {"-p", "ajustar shell"}, {}, {}};
  // The executable and arguments are joined with single spaces and never quoted, so an argument
  // containing a space reads as two words.
  EXPECT_EQ(invocation.publicDescription(), "cursor-agent -p ajustar shell");
  EXPECT_EQ((ProcessInvocation{"codex", {}, {}, {}}.publicDescription()), "codex");
}

struct ScrubCase {
  std::string name;
  std::vector<std::string> secrets;
  std::string text;
  std::string expected;
};

TEST(Redactor, Scrub) {
  // Each match becomes four bullets whatever its length. Secrets under eight characters, empty
  // secrets and other letter cases are left alone. Secrets are applied in list order, so a shorter
  // prefix listed first leaves the longer secret's tail visible.
  const std::vector<ScrubCase> cases = {
      {"every occurrence", {"abcdefgh"}, "abcdefgh e abcdefgh", "•••• e ••••"},
      {"seven characters stay", {"abcdefg"}, "abcdefg", "abcdefg"},
      {"case-sensitive", {"abcdefgh"}, "ABCDEFGH", "ABCDEFGH"},
      {"list order decides: a prefix first leaves the tail", {"abcdefgh", "abcdefghij"}, "x abcdefghij", "x ••••ij"},
      {"the longer first hides it all", {"abcdefghij", "abcdefgh"}, "x abcdefghij", "x ••••"},
      {"no secrets", {}, "texto", "texto"},
      {"empty secret is ignored", {""}, "texto", "texto"},
  };
  for (const auto& c : cases) {
    const Redactor redactor{c.secrets};
    EXPECT_EQ(redactor.scrub(c.text), c.expected) << c.name;
    // For these inputs, KVLog::line must give the same text as scrub.
    EXPECT_EQ(KVLog::line(c.text, redactor), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace kv
