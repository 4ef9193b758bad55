// One request line of the device-server protocol (docs/device-server.md),
// read without any I/O: the server parses each line it receives with this.
//
//   OPEN <vendor> <product>   four hex digits each
//   CLOSE
//   WRITE <hex>               1 to DEVICE_SERVER_MAX_BYTES bytes
//   READ <max> <timeout_ms>   max 1 to DEVICE_SERVER_MAX_BYTES, time-out -1 to one day
//   NONBLOCK 0|1
// Words are separated by exactly one blank; a "\r" before the line's end is
// dropped. Anything else is a bad request, answered "ERR".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qv {

// Longest READ time-out taken, one day.
constexpr long long DEVICE_SERVER_MAX_READ_TIMEOUT_MS = 86400000;

struct DeviceServerRequest {
    enum class Verb { Bad, Open, Close, Write, Read, Nonblock };
    Verb verb = Verb::Bad;
    uint16_t vendor = 0;         // OPEN
    uint16_t product = 0;        // OPEN
    std::vector<uint8_t> bytes;  // WRITE
    size_t read_max = 0;         // READ
    long long timeout_ms = 0;    // READ: -1 waits without limit
    bool nonblocking = false;    // NONBLOCK
};

DeviceServerRequest parse_device_server_request(std::string_view line);

}  // namespace qv
