# Page load through the filtering proxy against the same page loaded directly.
if(TARGET KVProxy)
  add_executable(proxy_page_bench ${CMAKE_CURRENT_LIST_DIR}/proxy_page_bench.cpp)
  target_link_libraries(proxy_page_bench PRIVATE KV::Proxy Threads::Threads)
  kv_warnings(proxy_page_bench)
endif()
