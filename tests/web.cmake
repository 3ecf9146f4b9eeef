# The game in a real browser (tests/web/browser_test.py): builds the web version into wasm/ of
# this build folder when it runs (objects kept for the next run), then plays the story in
# headless chromium. Skipped where emcc or chromium is missing.
if(TARGET hangul AND TARGET hangul-server)
  add_test(NAME browser_story
           COMMAND ${HANGUL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/web/browser_test.py
                   --source ${HANGUL_ROOT} --build-dir ${CMAKE_BINARY_DIR}/wasm
                   --assets ${HANGUL_ASSET_DIR} --desktop $<TARGET_FILE:hangul>
                   --server $<TARGET_FILE:hangul-server>)
  set_tests_properties(browser_story PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1500 LABELS web)
endif()

# The page's packs repeat byte for byte from the same asset folder (no new page version per
# build). Skipped where emscripten's packer is missing.
add_test(NAME web_pack_repeats COMMAND ${HANGUL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/web/pack_test.py)
set_tests_properties(web_pack_repeats PROPERTIES SKIP_RETURN_CODE 77 LABELS web)
