add_executable(privacy_tables ${CMAKE_CURRENT_SOURCE_DIR}/privacy_tables.cpp)
target_link_libraries(privacy_tables PRIVATE KV::ClinicalGuards)
kv_warnings(privacy_tables)
target_compile_definitions(privacy_tables PRIVATE KV_EXPLAIN)
