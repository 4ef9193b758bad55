# The vehicle database, compiled into qv_core (src/config/vehicle_table.cpp
# parses it on first use). Replacing the file replaces the table.
qv_embed(QV_GENERATED_SOURCES qv_vehicle_table_data
         ${PROJECT_SOURCE_DIR}/src/config/vehicles/vehicles.tsv)
