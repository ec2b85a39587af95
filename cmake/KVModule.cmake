# Shared build rules for the seven domain modules: one static library per
# module (alias KV::<Name>), public headers under include/kv/<module>/, and one
# GoogleTest executable per tests/*_test.cpp so that each suite builds and
# fails on its own.

function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(KV_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kv_module(<Name> DEPS <targets...>)
# Builds src/*.cpp of the calling directory into the library KV<Name>.
function(kv_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  set(target KV${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    kv_warnings(${target})
  else()
    # A module whose first sources have not arrived yet still exposes its headers.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  add_library(KV::${name} ALIAS ${target})
  kv_module_tests(${name})
endfunction()

# One test executable per tests/*_test.cpp, linked to the module library.
function(kv_module_tests name)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  foreach(test_source IN LISTS tests)
    get_filename_component(stem ${test_source} NAME_WE)
    set(test_target ${name}_${stem})
    if(KV_TEST_SET STREQUAL "concurrency" AND NOT test_target IN_LIST KV_CONCURRENCY_TESTS)
      continue()
    endif()
    add_executable(${test_target} ${test_source})
    target_link_libraries(${test_target} PRIVATE KV${name} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${test_target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_definitions(${test_target} PRIVATE
      KV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    kv_warnings(${test_target})
    gtest_discover_tests(${test_target}
      TEST_PREFIX "${name}."
      DISCOVERY_TIMEOUT 30
      PROPERTIES LABELS "module;${name}")
  endforeach()
endfunction()
