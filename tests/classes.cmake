# The game's folders include one another in one direction only (README, map of the code).
add_test(NAME classes_include_direction
         COMMAND ${HANGUL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/Classes/include_direction_test.py)
set_tests_properties(classes_include_direction PROPERTIES TIMEOUT 60 LABELS classes)
