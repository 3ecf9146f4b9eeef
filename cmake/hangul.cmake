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

# The platform this build is for: "web" under emscripten, else "desktop".
if(EMSCRIPTEN)
  set(HANGUL_PLATFORM web)
else()
  set(HANGUL_PLATFORM desktop)
endif()

# hangul_platform_only(<platform>...): the rest of the calling CMakeLists.txt is skipped on
# other platforms.
macro(hangul_platform_only)
  set(_hangul_platforms ${ARGN})
  if(NOT HANGUL_PLATFORM IN_LIST _hangul_platforms)
    return()
  endif()
endmacro()

# hangul_engine_part(<name> SOURCES ... [LIBS ...]): a backend the engine core itself calls
# through a table (image codec, XML, font rasteriser), so it does not link the core: the core
# links the platform's choice among them (engine_parts, engine/setup), which links it.
function(hangul_engine_part name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${HANGUL_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE hangul_warnings)
  if(ARG_INCLUDES)
    target_include_directories(${name} SYSTEM PRIVATE ${ARG_INCLUDES})
  endif()
  target_link_libraries(engine_parts PRIVATE ${name})
endfunction()

# hangul_stb_part(<name> SOURCES ...): an engine part on the header-only stb libraries
# (libstb-dev). Built on every platform, so that desktop tests hold it to the desktop's
# backend; the web build's core links it.
function(hangul_stb_part name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  find_path(HANGUL_STB_INCLUDE stb_truetype.h PATH_SUFFIXES stb PATHS /usr/include
            NO_CMAKE_FIND_ROOT_PATH)
  if(NOT HANGUL_STB_INCLUDE)
    message(STATUS "No stb headers (libstb-dev): ${name} is not built")
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${HANGUL_ROOT})
  target_include_directories(${name} SYSTEM PRIVATE ${HANGUL_STB_INCLUDE})
  target_link_libraries(${name} PRIVATE hangul_warnings)
  if(EMSCRIPTEN)
    target_link_libraries(engine_parts PRIVATE ${name})
  endif()
endfunction()

# hangul_test(<name> SOURCES ... [LIBS ...]): a GoogleTest executable registered with CTest.
function(hangul_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Engine tests link the engine and its backends only, so a layering break fails to link.
  list(GET ARG_SOURCES 0 first)
  get_filename_component(first ${first} ABSOLUTE)
  file(RELATIVE_PATH rel ${HANGUL_ROOT}/tests ${first})
  if(rel MATCHES "^engine/")
    set(deps hangul_engine_test_deps)
  else()
    set(deps hangul_test_deps)
  endif()
  target_link_libraries(${name} PRIVATE ${deps} ${ARG_LIBS} GTest::gmock GTest::gtest_main hangul_warnings)
  target_compile_definitions(${name} PRIVATE
    HANGUL_SOURCE_DIR="${HANGUL_ROOT}" HANGUL_ASSET_DIR="${HANGUL_ASSET_DIR}"
    HANGUL_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endfunction()

# hangul_java_classes(<target> <classes dir> SOURCES ...): a target compiling the Java sources
# into the folder, for a test that starts a JVM on it (where a JDK is found).
function(hangul_java_classes name classes)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  find_package(Java COMPONENTS Development)
  add_custom_command(
    OUTPUT ${classes}/stamp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${classes}
    COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -d ${classes} ${ARG_SOURCES}
    COMMAND ${CMAKE_COMMAND} -E touch ${classes}/stamp
    DEPENDS ${ARG_SOURCES}
    COMMENT "Compiling the Java classes of ${name}")
  add_custom_target(${name} DEPENDS ${classes}/stamp)
endfunction()
