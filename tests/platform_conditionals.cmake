# Backends are chosen by the setup libraries alone: no source outside engine/platform and
# engine/setup asks which platform it is built for.
add_test(NAME platform_conditionals
         COMMAND ${HANGUL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/engine/platform_conditionals_test.py)
set_tests_properties(platform_conditionals PROPERTIES TIMEOUT 60)
