qv_embed(QV_GUI_GENERATED_SOURCES qv_logo_png ${PROJECT_SOURCE_DIR}/src/resources/logo.png)
