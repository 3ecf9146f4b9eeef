# The web build's stb backends are built on the desktop too and held to the desktop's results.
if(TARGET asset_stb AND TARGET asset_libpng)
  target_link_libraries(test_engine_asset PRIVATE asset_stb asset_libpng)
endif()
if(TARGET text_stb AND TARGET text_freetype)
  target_link_libraries(test_engine_text PRIVATE text_stb text_freetype)
endif()
