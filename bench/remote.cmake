# Local remote: a status server for the load script, the lockout load check,
# a parser/policy micro-benchmark and (with clang only) the libFuzzer target.
option(KV_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(TARGET KVRemote)
  add_executable(remote_status_server ${CMAKE_CURRENT_LIST_DIR}/remote_status_server.cpp)
  target_link_libraries(remote_status_server PRIVATE KV::Remote)
  kv_warnings(remote_status_server)

  add_executable(remote_lockout ${CMAKE_CURRENT_LIST_DIR}/remote_lockout.cpp)
  target_link_libraries(remote_lockout PRIVATE KV::Remote Threads::Threads)
  kv_warnings(remote_lockout)

  kv_bench(remote_policy_bench ${CMAKE_CURRENT_LIST_DIR}/remote_policy_bench.cpp LIBS KV::Remote)

  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND KV_FUZZ)
    add_executable(fuzz_remote ${CMAKE_CURRENT_LIST_DIR}/fuzz_remote.cpp)
    target_link_libraries(fuzz_remote PRIVATE KV::Remote)
    target_link_options(fuzz_remote PRIVATE -fsanitize=fuzzer,address)
    target_compile_options(fuzz_remote PRIVATE -fsanitize=fuzzer,address)
  endif()
endif()
