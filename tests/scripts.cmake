# The build and test scripts, with cmake and ctest stubbed.
add_test(NAME scripts_jobs COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/test_jobs.sh
         ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(scripts_jobs PROPERTIES TIMEOUT 120 LABELS tools)
