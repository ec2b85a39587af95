# The window's longest frame while a fake agent streams 100 MB into the run
# panel of a real, sandboxed step (bench/agentes_quadro/main.cpp).
if(KV_BUILD_APP)
  add_executable(agentes_quadro_bench ${CMAKE_CURRENT_LIST_DIR}/agentes_quadro/main.cpp)
  target_link_libraries(agentes_quadro_bench PRIVATE KestrovaTelas KestrovaTelasplugin Qt6::WebEngineQuick)
  add_dependencies(agentes_quadro_bench kestrova-sandbox-init)
  kv_warnings(agentes_quadro_bench)
endif()
