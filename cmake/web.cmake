# The web build (emscripten). Debian's header-only libraries come in one folder each: the rest
# of /usr/include belongs to the host's C library and must stay out of the browser's sysroot.
set(_web_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_web_headers})
if(NOT EXISTS ${_web_headers}/rapidjson)
  file(CREATE_LINK /usr/include/rapidjson ${_web_headers}/rapidjson SYMBOLIC)
endif()
add_library(rapidjson INTERFACE)
target_include_directories(rapidjson SYSTEM INTERFACE ${_web_headers})

# emcc's JavaScript optimiser is a node program whose modules Debian keeps here.
if(NOT DEFINED ENV{NODE_PATH})
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
# The link runs emcc's JavaScript optimiser, a node program: the environment variable must be
# there at build time too.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=$ENV{NODE_PATH}")

# The skeleton reader reports a damaged file by throwing: catching must work in the browser too.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
