# The user-interface text tables, one file per language (src/i18n/texts/).
foreach(code en pl de ru bg cs el)
  qv_embed(QV_GENERATED_SOURCES qv_texts_${code} ${PROJECT_SOURCE_DIR}/src/i18n/texts/${code}.txt)
endforeach()
