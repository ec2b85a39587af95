kv_bench(audit_bench ${CMAKE_CURRENT_SOURCE_DIR}/audit_bench.cpp LIBS KV::Core OpenSSL::Crypto)
