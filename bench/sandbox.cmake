# Time to an agent's first byte inside the sandbox against the same fake
# started directly (bench/sandbox_bench.cpp).
kv_bench(sandbox_bench ${CMAKE_CURRENT_SOURCE_DIR}/sandbox_bench.cpp LIBS KV::Sandbox)
target_compile_definitions(sandbox_bench PRIVATE KV_SANDBOX_INIT="$<TARGET_FILE:kestrova-sandbox-init>")
add_dependencies(sandbox_bench kestrova-sandbox-init)
