kv_bench(excerpt_bench ${CMAKE_CURRENT_SOURCE_DIR}/excerpt_bench.cpp LIBS KV::ClinicalGuards)
