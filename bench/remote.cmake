# Local remote: a status server for the load and flood scripts, the lockout
# load check, the slow-connection flood client, a parser/policy
# micro-benchmark. The libFuzzer target is built by fuzz_remote.sh.
if(TARGET KVRemote)
  add_executable(remote_status_server ${CMAKE_CURRENT_LIST_DIR}/remote_status_server.cpp)
  target_link_libraries(remote_status_server PRIVATE KV::Remote)
  kv_warnings(remote_status_server)

  add_executable(remote_lockout ${CMAKE_CURRENT_LIST_DIR}/remote_lockout.cpp)
  target_link_libraries(remote_lockout PRIVATE KV::Remote Threads::Threads)
  kv_warnings(remote_lockout)

  add_executable(remote_flood ${CMAKE_CURRENT_LIST_DIR}/remote_flood.cpp)
  target_link_libraries(remote_flood PRIVATE Threads::Threads)
  kv_warnings(remote_flood)

  kv_bench(remote_policy_bench ${CMAKE_CURRENT_LIST_DIR}/remote_policy_bench.cpp LIBS KV::Remote)
endif()
