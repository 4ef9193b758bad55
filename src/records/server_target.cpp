#include "records/server_target.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

namespace qv {

namespace {

struct OptionsFree {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

Options parse(const std::string& connection)
{
    char* error = nullptr;
    Options options(PQconninfoParse(connection.c_str(), &error));
    if (error)
        PQfreemem(error);
    return options;
}

// Quotes a value as libpq's keyword form reads it back, when it needs to.
std::string quoted(const std::string& value)
{
    bool plain = !value.empty();
    for (char c : value)
        if (c == ' ' || c == '\'' || c == '\\' || c == '\t' || c == '\n')
            plain = false;
    if (plain)
        return value;
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

}  // namespace

std::string records_server_from_environment()
{
    const char* value = std::getenv(RECORDS_SERVER_VARIABLE);
    return value ? std::string(value) : std::string();
}

std::string server_target(const std::string& connection)
{
    Options options = parse(connection);
    if (!options)
        return "(unreadable connection string)";
    // Where the server is and who logs in first, then the rest in the
    // library's order.
    static const std::string FIRST[] = {"host", "hostaddr", "port", "user", "dbname"};
    std::vector<std::string> shown;
    for (const std::string& keyword : FIRST)
        for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
            if (o->val && keyword == o->keyword)
                shown.push_back(keyword + "=" + quoted(o->val));
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        const std::string keyword = o->keyword;
        // The passwords stay out; a password file is named, never read.
        if (!o->val || keyword == "password" || keyword == "sslpassword" ||
            std::find(std::begin(FIRST), std::end(FIRST), keyword) != std::end(FIRST))
            continue;
        shown.push_back(keyword + "=" + quoted(o->val));
    }
    std::string out;
    for (const std::string& part : shown)
        out += (out.empty() ? "" : " ") + part;
    return out;
}

std::string without_password(const std::string& text, const std::string& connection)
{
    Options options = parse(connection);
    if (!options)
        return text;
    std::string out = text;
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        const std::string keyword = o->keyword;
        if (!o->val || (keyword != "password" && keyword != "sslpassword"))
            continue;
        const std::string secret = o->val;
        if (secret.empty())
            continue;
        for (std::size_t at = out.find(secret); at != std::string::npos;
             at = out.find(secret, at + 3))
            out.replace(at, secret.size(), "***");
    }
    return out;
}

}  // namespace qv
