# The workshop server's client library: the units' records go to a
# PostgreSQL server shared by the workshop's benches.
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
target_link_libraries(qv_core PUBLIC PkgConfig::LIBPQ)
