# The start-up floor: a bare Qt Quick Controls window with the web engine
# initialised, built only beside the application (bench/startup.sh).
if(KV_BUILD_APP)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Qml Quick QuickControls2 WebEngineQuick)
  add_executable(startup_floor ${CMAKE_CURRENT_LIST_DIR}/startup_floor/main.cpp)
  target_link_libraries(startup_floor PRIVATE Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::WebEngineQuick)
  kv_warnings(startup_floor)
endif()
