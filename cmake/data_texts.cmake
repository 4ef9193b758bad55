# The user-interface text tables, one file per language (src/i18n/texts/).
# The languages themselves are listed once, in src/i18n/ui_text.h; every
# one of them needs its file here or the program does not link.
file(GLOB QV_TEXT_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/i18n/texts/*.txt)
foreach(text_file ${QV_TEXT_FILES})
  get_filename_component(code ${text_file} NAME_WE)
  qv_embed(QV_GENERATED_SOURCES qv_texts_${code} ${text_file})
endforeach()
