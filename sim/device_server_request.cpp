/*
 * Parses one protocol line into a DeviceServerRequest. It drops one trailing CR, splits at single
 * spaces, then matches the verb with its exact word count and checks the argument ranges. Any
 * mismatch or bad argument returns the request with its verb as default-constructed.
 */
#include "sim/device_server_request.h"

#include <string>

#include "link/hid_device_server.h"

namespace qv {

namespace {

// Splits at every space and keeps empty words: "" gives one empty word, and "A  B" gives "A", "",
// "B".
std::vector<std::string_view> split_words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    for (;;) {
        const size_t space = line.find(' ', at);
        words.push_back(line.substr(at, space == std::string_view::npos ? space : space - at));
        if (space == std::string_view::npos)
            return words;
        at = space + 1;
    }
}

bool parse_id(std::string_view word, uint16_t& out)
{
    std::vector<uint8_t> bytes;
    // Takes exactly four characters, which must parse as two bytes; these are combined with the
    // first byte high.
    if (word.size() != 4 || !device_server_parse_hex(word, bytes))
        return false;
    out = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    return true;
}

}  // namespace

DeviceServerRequest parse_device_server_request(std::string_view line)
{
    using Verb = DeviceServerRequest::Verb;
    DeviceServerRequest r;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::vector<std::string_view> words = split_words(line);
    // An empty word comes from an empty line or from a leading, trailing or doubled space, and it
    // rejects the whole line. This also guarantees that words[0] exists.
    for (std::string_view w : words)
        if (w.empty())
            return r;
    const std::string_view verb = words[0];
    const size_t count = words.size();

    if (verb == "OPEN" && count == 3) {
        if (parse_id(words[1], r.vendor) && parse_id(words[2], r.product))
            r.verb = Verb::Open;
    } else if (verb == "CLOSE" && count == 1) {
        r.verb = Verb::Close;
    } else if (verb == "WRITE" && count == 2) {
        // Accepts 1 to DEVICE_SERVER_MAX_BYTES bytes; on rejection the bytes are cleared so the
        // request carries none.
        if (device_server_parse_hex(words[1], r.bytes) && !r.bytes.empty() &&
            r.bytes.size() <= DEVICE_SERVER_MAX_BYTES)
            r.verb = Verb::Write;
        else
            r.bytes.clear();
    } else if (verb == "READ" && count == 3) {
        long long max = 0;
        // The size must be 1 to DEVICE_SERVER_MAX_BYTES, and the time-out -1 to
        // DEVICE_SERVER_MAX_READ_TIMEOUT_MS, where any negative value means the server waits with
        // no deadline.
        if (device_server_parse_int(words[1], 1, DEVICE_SERVER_MAX_BYTES, max) &&
            device_server_parse_int(words[2], -1, DEVICE_SERVER_MAX_READ_TIMEOUT_MS,
                                    r.timeout_ms)) {
            r.read_max = static_cast<size_t>(max);
            r.verb = Verb::Read;
        }
    } else if (verb == "NONBLOCK" && count == 2 && (words[1] == "0" || words[1] == "1")) {
        r.nonblocking = words[1] == "1";
        r.verb = Verb::Nonblock;
    }
    return r;
}

}  // namespace qv
