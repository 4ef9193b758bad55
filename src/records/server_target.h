// The workshop server's connection string as messages may show it: every
// password removed, whether it came as a "password=" keyword or inside a
// "postgresql://user:password@host/db" address. Free of the toolkit.
#pragma once
#include <string>

namespace qv {

// The environment variable that names the workshop server: a libpq
// connection string (keywords or an address). Unset or empty: no server.
constexpr char RECORDS_SERVER_VARIABLE[] = "QUORVELIX_RECORDS_SERVER";

// The connection string from RECORDS_SERVER_VARIABLE; empty when unset.
std::string records_server_from_environment();

// "host=/run/pg dbname=workshop user=bench" for any connection string, with
// the password left out; a string libpq cannot read shows as
// "(unreadable connection string)" so that nothing of it leaks.
std::string server_target(const std::string& connection);

// `text` with every occurrence of the connection string's password
// replaced by "***": a safety net for messages that come from the library.
std::string without_password(const std::string& text, const std::string& connection);

}  // namespace qv
