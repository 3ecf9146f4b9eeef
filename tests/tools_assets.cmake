# The asset builder's own tests: a small recipe set built into a temporary folder.
add_test(NAME assets_builder COMMAND ${HANGUL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tools/assets/test_build.py)
# With the course's asset folder, so that the level check covers every sound the build makes.
set_tests_properties(assets_builder PROPERTIES TIMEOUT 120 LABELS tools ENVIRONMENT "HANGUL_ASSET_DIR=${HANGUL_ASSET_DIR}")
# Course files: each course folder from its one file, and the checker's errors.
add_test(NAME assets_courses COMMAND ${HANGUL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tools/assets/test_course.py)
set_tests_properties(assets_courses PROPERTIES TIMEOUT 120 LABELS tools)
