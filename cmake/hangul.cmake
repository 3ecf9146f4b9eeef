# Shared helpers for the project's CMake files.

# hangul_backend(<name> SOURCES ... [LIBS ...]): an engine backend library, linked into
# everything that links `engine_backends`.
function(hangul_backend name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC engine ${ARG_LIBS} PRIVATE hangul_warnings)
  if(ARG_INCLUDES)
    target_include_directories(${name} SYSTEM PRIVATE ${ARG_INCLUDES})
  endif()
  set_property(GLOBAL APPEND PROPERTY HANGUL_ENGINE_BACKENDS ${name})
endfunction()

# hangul_test(<name> SOURCES ... [LIBS ...]): a GoogleTest executable registered with CTest.
function(hangul_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE hangul_test_deps ${ARG_LIBS} GTest::gmock GTest::gtest_main hangul_warnings)
  target_compile_definitions(${name} PRIVATE
    HANGUL_SOURCE_DIR="${HANGUL_ROOT}" HANGUL_ASSET_DIR="${HANGUL_ASSET_DIR}"
    HANGUL_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endfunction()
