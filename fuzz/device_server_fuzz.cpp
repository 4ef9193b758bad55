// The device-server protocol on arbitrary lines, both ends: the server's
// request parser and the client's reply parsers. No crash, nothing beyond
// the protocol's limits accepted, and what the parsers accept says the same
// when written out and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "link/hid_device_server.h"
#include "sim/device_server_request.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string hex4(uint16_t v)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)};
    return qv::device_server_hex(bytes, 2);
}

// The request written out as a client writes it.
std::string request_line(const qv::DeviceServerRequest& r)
{
    using Verb = qv::DeviceServerRequest::Verb;
    switch (r.verb) {
    case Verb::Open: return "OPEN " + hex4(r.vendor) + " " + hex4(r.product);
    case Verb::Close: return "CLOSE";
    case Verb::Write: return "WRITE " + qv::device_server_hex(r.bytes.data(), r.bytes.size());
    case Verb::Read:
        return "READ " + std::to_string(r.read_max) + " " + std::to_string(r.timeout_ms);
    case Verb::Nonblock: return r.nonblocking ? "NONBLOCK 1" : "NONBLOCK 0";
    case Verb::Bad: break;
    }
    return {};
}

void one_line(std::string_view line, size_t limit)
{
    using Verb = qv::DeviceServerRequest::Verb;
    const qv::DeviceServerRequest r = qv::parse_device_server_request(line);
    if (r.verb == Verb::Write)
        check(!r.bytes.empty() && r.bytes.size() <= qv::DEVICE_SERVER_MAX_BYTES);
    if (r.verb == Verb::Read) {
        check(r.read_max >= 1 && r.read_max <= qv::DEVICE_SERVER_MAX_BYTES);
        check(r.timeout_ms >= -1 && r.timeout_ms <= qv::DEVICE_SERVER_MAX_READ_TIMEOUT_MS);
    }
    if (r.verb != Verb::Bad) {
        const qv::DeviceServerRequest again = qv::parse_device_server_request(request_line(r));
        check(again.verb == r.verb && again.vendor == r.vendor && again.product == r.product &&
              again.bytes == r.bytes && again.read_max == r.read_max &&
              again.timeout_ms == r.timeout_ms && again.nonblocking == r.nonblocking);
    }

    if (const auto name = qv::device_server_open_reply(line))
        check(name->size() + 3 <= line.size() || (name->empty() && line == "OK"));
    if (const auto n = qv::device_server_wrote_reply(line, limit))
        check(*n <= limit);
    if (const auto bytes = qv::device_server_data_reply(line, limit)) {
        check(bytes->size() <= limit);
        if (!bytes->empty()) {
            const std::string written =
                "DATA " + qv::device_server_hex(bytes->data(), bytes->size());
            check(qv::device_server_data_reply(written, limit) == bytes);
        }
    }
}

}  // namespace

// The input is lines separated by "\n"; its first byte picks the limit that
// the client's reply parsers are given (a write's length, a read's maximum).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t limit = data[0] == 0 ? 1 : data[0] * 17u;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t at = 0;
    for (;;) {
        const size_t nl = text.find('\n', at);
        one_line(text.substr(at, nl == std::string_view::npos ? nl : nl - at), limit);
        if (nl == std::string_view::npos)
            break;
        at = nl + 1;
    }
    return 0;
}
