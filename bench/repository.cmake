kv_bench(repository_bench ${CMAKE_CURRENT_SOURCE_DIR}/repository_bench.cpp LIBS KV::ClinicalRecord Threads::Threads)
