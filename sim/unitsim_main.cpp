// unitsim: the simulated programmer, alarm unit and bootloader as a program
// of their own, serving the device-server socket (docs/device-server.md).
// The application reaches it with --device-server PATH.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "link/hid_device_server.h"
#include "platform/clock.h"
#include "qv_version.h"
#include "sim/device_server.h"
#include "sim/sim_world.h"

namespace {

// The defaults named here are the values main sets before reading options, or those the simulated
// unit starts with.
constexpr char USAGE[] =
    "Usage: unitsim [OPTION]...\n"
    "Serve a simulated programmer with an RU612 alarm unit behind it on a\n"
    "device-server socket.\n"
    "\n"
    "  --socket PATH        socket to serve (default: $QUORVELIX_DEVICE_SERVER)\n"
    "  --device-server PATH the same as --socket\n"
    "  --kind KIND          device plugged in: wide (\"USB HID Progr\", 64-byte\n"
    "                       reports), narrow (\"USB HID Progr\", 8-byte reports),\n"
    "                       zizud, unknown (a foreign device) or bootloader\n"
    "                       (\"USB Bootloader\"); default wide\n"
    "  --product-id HEX     product ID instead of the kind's own (F1C9 has 64-byte\n"
    "                       reports, any other 8-byte reports)\n"
    "  --firmware M.N       unit firmware major and minor, decimal (default 4.30)\n"
    "  --device-type N      unit device type (default 612)\n"
    "  --variant V          A, B or none (default A)\n"
    "  --serial N           serial number, or none (default 1234)\n"
    "  --hardware F.V       hardware family and version (default 6.20)\n"
    "  --identify-hint      answer the identity request (1) with frame 7 02 01\n"
    "                       and give the identity to command 4 only\n"
    "  --latency MS         time each report costs (default 0; 1 is full-speed USB)\n"
    "  --erase-ms MS        time the bootloader takes to erase its flash (default 2500)\n"
    "  --bootloader-hardware-id N  hardware id the bootloader reports (default 5)\n"
    "  --help               show this text and exit\n"
    "  --version            print the program's version and exit\n";

// Lets the signal handler reach the server. It is set only after listen succeeds and cleared once
// run returns.
qv::DeviceServer* running_server = nullptr;

void on_signal(int)
{
    if (running_server)
        running_server->stop();
}

// Accepts 0 up to `max`, as device_server_parse_int checks them.
bool parse_number(std::string_view text, long long max, long long& out)
{
    return qv::device_server_parse_int(text, 0, max, out);
}

// "M.N" with both parts 0-255.
bool parse_pair(std::string_view text, uint8_t& first, uint8_t& second)
{
    // Splits at the first dot, so "4.30" gives 4 and 30, and "4" fails for want of a dot. Both
    // outputs are written only after both halves parse, so a rejected value leaves the unit's
    // fields as they were.
    const size_t dot = text.find('.');
    long long a;
    long long b;
    if (dot == std::string_view::npos || !parse_number(text.substr(0, dot), 255, a) ||
        !parse_number(text.substr(dot + 1), 255, b))
        return false;
    first = static_cast<uint8_t>(a);
    second = static_cast<uint8_t>(b);
    return true;
}

// Exit status 2 marks a bad command line, apart from 1 for a socket that cannot be served.
int fail(const std::string& message)
{
    std::fprintf(stderr, "unitsim: %s\nTry 'unitsim --help'.\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    qv::RealClock clock;
    // The same unit as --simulate gives; command 0x10 restarts it into its
    // bootloader, and --kind bootloader plugs that bootloader in.
    qv::SimWorld world(clock);
    qv::SimBus& bus = world.bus();
    qv::SimUnit& unit = world.unit();
    qv::SimBootloaderState* bootloader = &world.bootloader();
    // Set before the options are read, so --erase-ms can override this default.
    bootloader->erase_ms = 2500;

    std::string path;
    // The environment gives the first path, and a later --socket or --device-server replaces it.
    if (const char* env = std::getenv(qv::DEVICE_SERVER_ENV))
        path = env;
    qv::SimKind kind = qv::SimKind::Wide;
    std::string kind_name = "wide";
    std::optional<uint16_t> product;

    // Options are applied in order, so a repeated option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (option == "--version") {
            std::printf("unitsim %s\n", qv::VERSION_TEXT);
            return 0;
        }
        if (option == "--identify-hint") {
            unit.identify_hint = true;
            continue;
        }
        // Every option not handled above takes a value. A flag with nothing after it, known or
        // not, ends here with one message for both cases.
        if (i + 1 >= argc)
            return fail("unknown option or missing value: " + option);
        // Taken before the option is known. An unknown option followed by a word consumes that
        // word and then fails in the final else.
        const std::string value = argv[++i];
        long long n;
        if (option == "--socket" || option == "--device-server") {
            path = value;
        } else if (option == "--kind") {
            // The text is kept only for the start-up line printed before serving.
            kind_name = value;
            if (value == "wide")
                kind = qv::SimKind::Wide;
            else if (value == "narrow")
                kind = qv::SimKind::Narrow;
            else if (value == "zizud")
                kind = qv::SimKind::Zizud;
            else if (value == "unknown")
                kind = qv::SimKind::Unknown;
            else if (value == "bootloader")
                kind = qv::SimKind::Bootloader;
            else
                return fail("unknown kind: " + value);
        } else if (option == "--product-id") {
            std::vector<uint8_t> bytes;
            // Four hex digits give two bytes, high first: "F1C9" gives 0xF1 and 0xC9, and so
            // product 0xF1C9.
            if (value.size() != 4 || !qv::device_server_parse_hex(value, bytes))
                return fail("product ID must be 4 hex digits: " + value);
            product = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
        } else if (option == "--firmware") {
            if (!parse_pair(value, unit.firmware_major, unit.firmware_minor))
                return fail("firmware must be MAJOR.MINOR: " + value);
        } else if (option == "--device-type") {
            if (!parse_number(value, 0xFFFF, n))
                return fail("device type must be 0-65535: " + value);
            unit.device_type = static_cast<uint16_t>(n);
        } else if (option == "--variant") {
            if (value == "A")
                unit.variant = 1;
            else if (value == "B")
                unit.variant = 2;
            else if (value == "none")
                unit.variant = 0;
            else
                return fail("variant must be A, B or none: " + value);
        } else if (option == "--serial") {
            // "none" stores 0xFFFFFFFF, the same value the number 4294967295 would give.
            if (value == "none")
                unit.serial = 0xFFFFFFFF;
            else if (parse_number(value, 0xFFFFFFFF, n))
                unit.serial = static_cast<uint32_t>(n);
            else
                return fail("serial must be a number or none: " + value);
        } else if (option == "--hardware") {
            if (!parse_pair(value, unit.hardware_family, unit.hardware_version))
                return fail("hardware must be FAMILY.VERSION: " + value);
        } else if (option == "--latency") {
            if (!parse_number(value, 1000, n))
                return fail("latency must be 0-1000 ms: " + value);
            bus.report_latency_ms = static_cast<uint32_t>(n);
        } else if (option == "--erase-ms") {
            if (!parse_number(value, 60000, n))
                return fail("erase time must be 0-60000 ms: " + value);
            bootloader->erase_ms = static_cast<uint32_t>(n);
        } else if (option == "--bootloader-hardware-id") {
            if (!parse_number(value, 0xFFFFFFFF, n))
                return fail("hardware id must be a number: " + value);
            bootloader->hardware_id = static_cast<uint32_t>(n);
        } else {
            return fail("unknown option: " + option);
        }
    }
    // Checked after the loop, so --help and --version work without a socket.
    if (path.empty())
        return fail(std::string("no socket: give --socket PATH or set ") + qv::DEVICE_SERVER_ENV);

    // Plugged only now, once every unit and bootloader setting is in place. An empty `product`
    // leaves the kind's own ID.
    bus.plug_kind(kind, product);

    qv::DeviceServer server(bus);
    std::string error;
    if (!server.listen(path, error)) {
        std::fprintf(stderr, "unitsim: %s\n", error.c_str());
        return 1;
    }
    // The pointer is set before the handlers are installed, so a signal always finds the server
    // that is listening.
    running_server = &server;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // With SIGPIPE ignored, a write to a client that has gone fails as a call instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);

    std::printf("unitsim: serving %s on %s\n", kind_name.c_str(), path.c_str());
    // Flushed so that a reader on a pipe sees the line before run blocks.
    std::fflush(stdout);
    server.run();
    // Cleared so that a late signal does not reach a server whose scope is ending.
    running_server = nullptr;
    return 0;
}
