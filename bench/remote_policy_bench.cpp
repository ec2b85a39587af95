// Cost of one request through the parser and the policy, without the network.
#include <benchmark/benchmark.h>

#include "kv/remote/local_remote_listener.hpp"

namespace {

// The same token is given to the policy and written into each request, so every benchmark request
// is authorized.
const std::string token = "kestrovaremot5E0A2C1B-7D3F-4A9E-8B6C-0F1E2D3C4B5A";

// The policy is built once outside the loop, so any state it keeps carries across iterations. Each
// iteration parses the request, applies the policy and renders the wire text.
void BM_StatusRequest(benchmark::State& state) {
  const std::string raw =
      "GET /status HTTP/1.1\r\nHost: 127.0.0.1:8789\r\nUser-Agent: bench\r\nAccept: */*\r\n"
      "Authorization: Bearer " +
      token + "\r\nConnection: close\r\n\r\n";
  kv::RemotePolicy policy(token);
  for (auto _ : state) {
    auto request = kv::RemoteParser::parse(raw);
    auto wire = kv::remoteResponseWireText(policy.handle(*request));
    benchmark::DoNotOptimize(wire);
  }
}
BENCHMARK(BM_StatusRequest);

void BM_InboxRequest(benchmark::State& state) {
  // Content-Length uses body.size(), which counts bytes, so the header stays right for the
  // multi-byte "á" in the body.
  const std::string body =
      R"({"statement":"Autorizo enviar somente texto desidentificado a um agente.","text":"febre há 3 dias, tosse seca e coriza"})";
  const std::string raw = "POST /inbox HTTP/1.1\r\nHost: 127.0.0.1:8789\r\nAuthorization: Bearer " + token +
                          "\r\nX-Kestrova-Client: adq-xoecqs\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body;
  kv::RemotePolicy policy(token);
  for (auto _ : state) {
    auto request = kv::RemoteParser::parse(raw);
    // Unlike the status benchmark, no wire text is rendered here; only the parser and the policy
    // are timed.
    auto response = policy.handle(*request);
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BM_InboxRequest);

}  // namespace

BENCHMARK_MAIN();
