# Memory after repeated visits to the tools section with a long text, built
# only beside the application: the real screens over the real models, offscreen.
if(KV_BUILD_APP)
  add_executable(ferramentas_memoria_bench ${CMAKE_CURRENT_LIST_DIR}/ferramentas_memoria/main.cpp)
  target_link_libraries(ferramentas_memoria_bench PRIVATE KestrovaTelas KestrovaTelasplugin)
  kv_warnings(ferramentas_memoria_bench)
endif()
