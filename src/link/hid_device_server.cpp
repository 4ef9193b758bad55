/*
 * Implements HidBus over a Unix-socket device server that speaks one text line per request (OPEN
 * vendor product, WRITE hex, READ max timeout, NONBLOCK n, CLOSE) and one line per reply (OK
 * [name], WROTE n, DATA [hex]). DeviceServerBus::open connects a fresh stream for each device,
 * sends OPEN and wraps the connection in DeviceServerDevice. That class maps each HidDevice call
 * onto one request and reply through ServerConnection. After any failed exchange or malformed
 * reply, the device counts as gone: every call then returns -1, and the destructor sends no CLOSE.
 * The reply parsers are free functions that work on the reply text alone.
 */
#include "link/hid_device_server.h"

#include "platform/hex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/stream.h"

namespace qv {

namespace {

// One connection to the server, one request and one reply line at a time.
class ServerConnection {
public:
    // buffer_ keeps bytes received past the end of one reply line, ready for the next read_line.
    explicit ServerConnection(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) {}
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Send a line ("\n" added) and take the reply line ("\n" and a "\r"
    // before it removed). wait_ms -1 waits without limit. False when the
    // connection failed, the wait ran out or the reply line was too long.
    bool request(const std::string& line, std::string& reply, int wait_ms)
    {
        if (!stream_->is_open())
            return false;
        if (!stream_->send_all(line + "\n", SEND_WAIT_MS))
            return false;
        return read_line(reply, wait_ms);
    }

    // Best effort, without waiting for the answer.
    void send_only(const std::string& line)
    {
        if (stream_->is_open())
            stream_->send_all(line + "\n", SEND_WAIT_MS);
    }

private:
    // A send to a server that takes nothing for this long has failed.
    static constexpr uint32_t SEND_WAIT_MS = 10000;
    // Without a limit, the wait goes on in steps of this length.
    static constexpr uint32_t UNLIMITED_STEP_MS = 60000;

    bool read_line(std::string& line, int wait_ms)
    {
        Clock& clock = stream_->clock();
        // With wait_ms -1 the deadline is never checked; clamping to 0 keeps a negative value out
        // of the unsigned cast.
        const uint64_t deadline = clock.now_ms() + static_cast<uint64_t>(wait_ms < 0 ? 0 : wait_ms);
        for (;;) {
            const size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                // A line over DEVICE_SERVER_MAX_LINE fails even when its newline has already
                // arrived; the caller's ask then marks the device gone.
                if (nl > DEVICE_SERVER_MAX_LINE)
                    return false;
                line.assign(buffer_, 0, nl);
                buffer_.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            // Without a newline, the buffer may not grow past the line limit while it waits for
            // more bytes.
            if (buffer_.size() > DEVICE_SERVER_MAX_LINE)
                return false;

            uint32_t wait = UNLIMITED_STEP_MS;
            if (wait_ms >= 0) {
                const uint64_t now = clock.now_ms();
                if (now >= deadline)
                    return false;
                // Each receive gets only the time left, so with wait_ms 500 and a partial chunk
                // after 300 ms, the next receive waits at most 200 ms.
                wait = static_cast<uint32_t>(deadline - now);
            }
            char chunk[4096];
            const int n = stream_->receive(chunk, sizeof chunk, wait);
            // With no limit, a time-out only ends one 60 s step and the loop waits again. Any
            // other zero or negative result fails.
            if (n == STREAM_TIMED_OUT && wait_ms < 0)
                continue;
            if (n <= 0)
                return false;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    std::unique_ptr<Stream> stream_;
    std::string buffer_;
};

class DeviceServerDevice final : public HidDevice {
public:
    DeviceServerDevice(std::unique_ptr<ServerConnection> connection, std::string product,
                       int grace_ms)
        : connection_(std::move(connection)), product_(std::move(product)), grace_ms_(grace_ms)
    {
    }
    ~DeviceServerDevice() override
    {
        // Tells the server with CLOSE, without waiting for an answer. A connection already counted
        // as gone is not written to.
        if (!gone_)
            connection_->send_only("CLOSE");
    }

    int product_string(std::wstring& out) override
    {
        if (gone_)
            return -1;
        out.clear();
        // Each byte becomes one wide character by its unsigned value, e.g. byte 0xE9 becomes
        // U+00E9, so non-ASCII names are not decoded as UTF-8.
        for (char c : product_)
            out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
        return 0;
    }

    int write(const uint8_t* data, size_t length) override
    {
        // These requests are refused locally: no request goes out and the device is not marked
        // gone.
        if (gone_ || data == nullptr || length == 0 || length > DEVICE_SERVER_MAX_BYTES)
            return -1;
        std::string reply;
        if (!ask("WRITE " + device_server_hex(data, length), reply, grace_ms_))
            return -1;
        // The server's count must lie in 0..length. "WROTE -1" or a count above length counts as a
        // protocol error, and the device becomes gone.
        const std::optional<size_t> n = device_server_wrote_reply(reply, length);
        if (!n)
            return lost();
        return static_cast<int>(*n);
    }

    int read_timeout(uint8_t* data, size_t length, int timeout_ms) override
    {
        if (gone_)
            return -1;
        if (length == 0 || data == nullptr)
            return 0;
        // A request never asks for more than DEVICE_SERVER_MAX_BYTES, so a larger buffer is only
        // partly filled.
        const size_t max = std::min(length, DEVICE_SERVER_MAX_BYTES);
        if (timeout_ms < -1)
            timeout_ms = -1;
        // The local wait is the server's time-out plus the grace, e.g. a 100 ms time-out with a
        // 500 ms grace waits 600 ms for the reply line. A time-out of -1 waits without limit at
        // both ends.
        const int wait = timeout_ms < 0 ? -1 : timeout_ms + grace_ms_;
        std::string reply;
        if (!ask("READ " + std::to_string(max) + " " + std::to_string(timeout_ms), reply, wait))
            return -1;
        // The parser rejects more than max bytes, which keeps the memcpy within data.
        const std::optional<std::vector<uint8_t>> bytes = device_server_data_reply(reply, max);
        if (!bytes)
            return lost();
        if (bytes->empty())
            return 0;  // nothing came within the time-out
        std::memcpy(data, bytes->data(), bytes->size());
        return static_cast<int>(bytes->size());
    }

    int read(uint8_t* data, size_t length) override
    {
        // Non-blocking mode maps to a time-out of 0 and blocking mode to no limit, as hidapi's
        // read does.
        return read_timeout(data, length, nonblocking_ ? 0 : -1);
    }

    int set_nonblocking(int nonblock) override
    {
        if (gone_)
            return -1;
        std::string reply;
        if (!ask(nonblock ? "NONBLOCK 1" : "NONBLOCK 0", reply, grace_ms_))
            return -1;
        if (reply != "OK")
            return lost();
        // The mode changes locally only after the server answers OK.
        nonblocking_ = nonblock != 0;
        return 0;
    }

private:
    // A failed exchange leaves the connection in an unknown state: from
    // then on the device counts as gone.
    bool ask(const std::string& line, std::string& reply, int wait_ms)
    {
        if (!connection_->request(line, reply, wait_ms)) {
            lost();
            return false;
        }
        return true;
    }

    int lost()
    {
        gone_ = true;
        return -1;
    }

    std::unique_ptr<ServerConnection> connection_;
    std::string product_;
    int grace_ms_;
    bool gone_ = false;
    bool nonblocking_ = false;
};

std::string hex4(uint16_t v)
{
    std::string text;
    append_hex16(text, v);
    return text;
}

}  // namespace

std::string device_server_hex(const uint8_t* data, size_t length)
{
    return hex_text(data, length);
}

bool device_server_parse_hex(std::string_view text, std::vector<uint8_t>& out)
{
    return read_hex_bytes(text, out, HexCase::Any);
}

bool device_server_parse_int(std::string_view text, long long min, long long max, long long& out)
{
    bool negative = false;
    // A minus sign is taken only when min is negative, so "-5" fails at once for a non-negative
    // range.
    if (!text.empty() && text[0] == '-' && min < 0) {
        negative = true;
        text.remove_prefix(1);
    }
    // Nineteen digits could overflow; no value of the protocol needs them.
    if (text.empty() || text.size() > 18)
        return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // With at most 18 digits the value stays below 10^18, well inside long long.
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    if (value < min || value > max)
        return false;
    out = value;
    return true;
}

DeviceServerBus::DeviceServerBus(std::string socket_path) : path_(std::move(socket_path)) {}

std::unique_ptr<Stream> DeviceServerBus::connect_server()
{
    auto stream = std::make_unique<Stream>(clock_);
    // unreachable_ is set on every connect attempt, so unreachable_servers reports the last
    // attempt only. reply_grace_ms also bounds the connect.
    unreachable_ = !stream->connect_unix(path_, static_cast<uint32_t>(reply_grace_ms));
    if (unreachable_)
        return nullptr;
    return stream;
}

std::vector<std::string> DeviceServerBus::unreachable_servers() const
{
    if (unreachable_)
        return {path_};
    return {};
}

std::unique_ptr<HidDevice> DeviceServerBus::open(uint16_t vendor, uint16_t product)
{
    std::unique_ptr<Stream> stream = connect_server();
    if (!stream)
        return nullptr;
    auto connection = std::make_unique<ServerConnection>(std::move(stream));

    std::string reply;
    // If the server refuses or the exchange fails, the connection is destroyed here. unreachable_
    // stays false because the socket was reached.
    if (!connection->request("OPEN " + hex4(vendor) + " " + hex4(product), reply, reply_grace_ms))
        return nullptr;
    std::optional<std::string> name = device_server_open_reply(reply);
    if (!name)
        return nullptr;
    // The device owns its connection, so each open device has a separate socket to the server.
    return std::make_unique<DeviceServerDevice>(std::move(connection), std::move(*name),
                                                reply_grace_ms);
}

std::vector<HidDeviceInfo> DeviceServerBus::enumerate(uint16_t vendor,
                                                      const std::vector<uint16_t>& products)
{
    // The protocol has no list: one connection asks for each product in turn
    // and lets go of what it got.
    std::vector<HidDeviceInfo> found;
    std::unique_ptr<Stream> stream = connect_server();
    if (!stream)
        return found;
    ServerConnection connection(std::move(stream));
    for (const uint16_t product : products) {
        std::string reply;
        // A failed exchange ends the whole scan, since the connection's state is then unknown. A
        // refused OPEN moves on to the next product.
        if (!connection.request("OPEN " + hex4(vendor) + " " + hex4(product), reply,
                                reply_grace_ms))
            break;
        std::optional<std::string> name = device_server_open_reply(reply);
        if (!name)
            continue;
        // The socket path is recorded as the device path; open_device later compares it.
        found.push_back({path_, {}, vendor, product, std::move(*name)});
        // The CLOSE must be confirmed before the next OPEN goes out on the same connection.
        if (!connection.request("CLOSE", reply, reply_grace_ms) || reply != "OK")
            break;
    }
    return found;
}

std::unique_ptr<HidDevice> DeviceServerBus::open_device(const HidDeviceInfo& device)
{
    // Only devices listed by this bus are opened. A new connection is made and OPEN is sent again,
    // so the device must still be there.
    if (device.path != path_)
        return nullptr;
    return open(device.vendor, device.product);
}

std::optional<std::string> device_server_open_reply(std::string_view reply)
{
    // "OK" alone gives an empty name. "OK " followed by text gives everything after the space.
    if (reply == "OK")
        return std::string();
    if (reply.substr(0, 3) == "OK ")
        return std::string(reply.substr(3));
    return std::nullopt;
}

std::optional<size_t> device_server_wrote_reply(std::string_view reply, size_t length)
{
    long long n = 0;
    // With length 65, "WROTE 64" gives 64, while "WROTE 66" or a non-number gives nullopt.
    if (reply.substr(0, 6) != "WROTE " ||
        !device_server_parse_int(reply.substr(6), -1, static_cast<long long>(length), n) || n < 0)
        return std::nullopt;
    return static_cast<size_t>(n);
}

std::optional<std::vector<uint8_t>> device_server_data_reply(std::string_view reply, size_t max)
{
    // A bare "DATA" means the time-out passed, so the result is an empty vector. "DATA " with no
    // hex digits is rejected because bytes is empty.
    if (reply == "DATA")
        return std::vector<uint8_t>();
    std::vector<uint8_t> bytes;
    if (reply.substr(0, 5) != "DATA " || !device_server_parse_hex(reply.substr(5), bytes) ||
        bytes.empty() || bytes.size() > max)
        return std::nullopt;
    return bytes;
}

}  // namespace qv
