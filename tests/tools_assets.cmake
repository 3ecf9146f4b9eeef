# The asset builder's own tests: a small recipe set built into a temporary folder.
add_test(NAME assets_builder COMMAND ${HANGUL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tools/assets/test_build.py)
set_tests_properties(assets_builder PROPERTIES TIMEOUT 120 LABELS tools)
