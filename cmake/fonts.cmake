# The interface fonts: the two faces fetched by scripts/setup.sh into the font
# cache and three of Debian's Noto Bold faces, copied into the build's
# resources under assets/fonts/. The platform's default face (DejaVu Sans) is
# read where Debian puts it. A missing file stops the configure step.

if(DEFINED ENV{VELK_FONT_CACHE} AND NOT "$ENV{VELK_FONT_CACHE}" STREQUAL "")
  set(_font_cache "$ENV{VELK_FONT_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_font_cache "$ENV{XDG_CACHE_HOME}/velk/fonts")
else()
  set(_font_cache "$ENV{HOME}/.cache/velk/fonts")
endif()
set(VELK_FONT_CACHE "${_font_cache}" CACHE PATH "Folder scripts/setup.sh fetches the font packages into")
set(VELK_NOTO_DIR "/usr/share/fonts/truetype/noto" CACHE PATH "Debian's Noto faces (fonts-noto-core)")
set(VELK_PLATFORM_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH
  "The platform's default face, the last of every fallback chain (fonts-dejavu-core)")

# source file | name in assets/fonts/
set(_fonts
  "${VELK_FONT_CACHE}/LilitaOne-Regular.ttf|LilitaOne-Regular.ttf"
  "${VELK_FONT_CACHE}/Baloo2.ttf|Baloo2.ttf"
  "${VELK_NOTO_DIR}/NotoSans-Bold.ttf|NotoSans.ttf"
  "${VELK_NOTO_DIR}/NotoSansArabic-Bold.ttf|NotoSansArabic.ttf"
  "${VELK_NOTO_DIR}/NotoSansDevanagari-Bold.ttf|NotoSansDevanagari.ttf")

set(_font_outputs)
foreach(entry IN LISTS _fonts)
  string(REPLACE "|" ";" pair "${entry}")
  list(GET pair 0 src)
  list(GET pair 1 name)
  if(NOT EXISTS "${src}")
    message(FATAL_ERROR "Font ${name} is missing (${src}): run scripts/setup.sh")
  endif()
  set(out "${VELK_RES_ROOT}/assets/fonts/${name}")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VELK_RES_ROOT}/assets/fonts"
    COMMAND ${CMAKE_COMMAND} -E copy "${src}" "${out}"
    DEPENDS "${src}"
    COMMENT "Copying font ${name}")
  list(APPEND _font_outputs "${out}")
endforeach()
if(NOT EXISTS "${VELK_PLATFORM_FONT}")
  message(FATAL_ERROR "The platform font is missing (${VELK_PLATFORM_FONT}): run scripts/setup.sh")
endif()

add_custom_target(velk_fonts ALL DEPENDS ${_font_outputs})
add_dependencies(velk_res velk_fonts)
