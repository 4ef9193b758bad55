// Feeds arbitrary replies to the update server's reply parsing: where the
// body begins and how long it is, and the version line of the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/http_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const qv::HttpBody body = qv::http_body(reply);
    if (body.offset > reply.size())
        std::abort();
    if (body.length > 0 && body.offset == 0)
        std::abort();  // a length only comes with a header end
    std::string_view text = reply.substr(body.offset);
    text = text.substr(0, std::min(body.length, text.size()));
    (void)qv::parse_version(text);
    (void)qv::parse_version(reply);
    return 0;
}
