kv_bench(lint_bench ${CMAKE_CURRENT_SOURCE_DIR}/lint_bench.cpp LIBS KV::ClinicalGuards KV::ClinicalRecord)
