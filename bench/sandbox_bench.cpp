// Time from the start of a run to the first byte a fake agent writes, inside
// the sandbox (bubblewrap, seccomp, proxy, init helper) and started directly
// by the process runner, in the same run, alternating; medians and the ratio.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "kv/core/process_stream.hpp"
#include "kv/sandbox/sandbox_session.hpp"
#include "timing.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Odd, so the median is a single middle value: the 11th of 21 sorted values.
constexpr int rounds = 21;

double millisecondsSince(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main() {
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable buffer.
  std::string pattern = (fs::temp_directory_path() / "kv-bench-sandbox-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  // The fake agent is a shell script that prints one line and exits.
  const fs::path fake = root / "bin" / "claude";
  fs::create_directories(fake.parent_path());
  { std::ofstream(fake) << "#!/bin/sh\necho primeiro\n"; }
  // owner_all includes the execute bit, which the runner needs to start the script.
  fs::permissions(fake, fs::perms::owner_all);

  std::vector<double> direct;
  std::vector<double> sandboxed;
  std::vector<double> sandboxedTotal;
  // Each round runs direct first and then sandboxed, so slow drift over the run affects both
  // series.
  for (int round = 0; round < rounds; ++round) {
    {
      std::optional<Clock::time_point> first;
      kv::ProcessRunner::StreamOptions options;
      options.timeoutSeconds = 30;
      options.standardInputNull = true;
      options.outputLine = [&](std::string_view) {
        // Only the first line's arrival time is kept; later lines leave it unchanged.
        if (!first) first = Clock::now();
      };
      const auto start = Clock::now();
      const auto result = kv::ProcessRunner::stream({fake.string(), {"-p", "pedido"}, std::nullopt, {}}, {}, options);
      // A round counts only when the run succeeded and at least one line arrived.
      if (result && first) direct.push_back(millisecondsSince(start, *first));
    }
    {
      std::optional<Clock::time_point> first;
      kv::sandbox::SandboxRequest request;
      request.agent = kv::AgentID::claude;
      request.program = fake.string();
      request.arguments = {"-p", "pedido"};
      request.providerKey = "chave-de-bancada-0123456789";
      // The proxy is given the endpoint list for the same agent the request names.
      request.allowedEndpoints = kv::sandbox::endpoints(kv::AgentID::claude);
      request.outputLine = [&](std::string_view) {
        if (!first) first = Clock::now();
      };
      kv::sandbox::SandboxSettings settings;
      // KV_SANDBOX_INIT is a macro that this file does not define; it gives the path of the init
      // helper.
      settings.initProgram = KV_SANDBOX_INIT;
      const auto start = Clock::now();
      const auto outcome = kv::sandbox::run(request, settings);
      // Taken after run returns, so the total also covers the work done after the agent's output.
      const auto end = Clock::now();
      if (!outcome) {
        std::fprintf(stderr, "%s\n", outcome.error().c_str());
        // A sandbox failure prints its error and ends the whole bench with status 1.
        return 1;
      }
      if (first) {
        sandboxed.push_back(millisecondsSince(start, *first));
        sandboxedTotal.push_back(millisecondsSince(start, end));
      }
    }
  }
  fs::remove_all(root);
  // median cannot take an empty vector, so a run with no successful round in either series exits
  // with status 1.
  if (direct.empty() || sandboxed.empty()) return 1;
  const double directMedian = kv::bench::median(direct);
  const double sandboxMedian = kv::bench::median(sandboxed);
  std::printf("primeiro byte do agente falso, mediana de %d rodadas alternadas\n", rounds);
  std::printf("  direto (ProcessRunner::stream):          %8.2f ms\n", directMedian);
  std::printf("  no sandbox (bwrap+seccomp+proxy+init):   %8.2f ms\n", sandboxMedian);
  // A ratio above 1 is the factor by which the sandbox delays the first byte.
  std::printf("  razão sandbox/direto:                    %8.1fx\n", sandboxMedian / directMedian);
  std::printf("  execução inteira no sandbox (com relatório): %8.2f ms\n", kv::bench::median(sandboxedTotal));
  return 0;
}
