// The update check: asks the update server for the current version of the
// program, offers a newer (or older) one, downloads its installer with
// progress, checks the installer's signature and starts it.
//
// Requests are HTTP/1.0 in absolute form without header lines:
//   GET http://<host>/programator/QUORVELIX_version HTTP/1.0 CR LF CR LF
//   GET http://<host>/programator/QUORVELIX_setup_<a>.<b>.<c>.exe HTTP/1.0 ...
//   GET http://<host>/programator/QUORVELIX_setup_<a>.<b>.<c>.exe.sig HTTP/1.0 ...
// The last one fetches the installer's Ed25519 detached signature (64 bytes):
// an installer runs only when it verifies against the public key the
// program was built with; a build without a key refuses every installer.
//
// The name lookup, connect, send and receive are each bounded by
// UPDATE_TIMEOUT_MS on the program's clock, so a silent resolver or server
// ends the check with its step's failure text instead of holding the
// program.
//
// Free of GTK: the window, the question and the message are behind
// UpdateView.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/http_reply.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/name_lookup.h"
#include "platform/stream.h"

namespace qv {

constexpr int OWN_VERSION_MAJOR = 3;
constexpr int OWN_VERSION_MINOR = 76;
constexpr int OWN_VERSION_THIRD = 0;
// The program's name on the update server.
constexpr const char* UPDATE_PROGRAM_NAME = "QUORVELIX";
constexpr uint16_t UPDATE_DEFAULT_PORT = 80;
constexpr uint32_t UPDATE_TIMEOUT_MS = 10000;
constexpr size_t UPDATE_BUFFER_SIZE = 8192;
// The version reply fills at most this much of the buffer.
constexpr size_t UPDATE_VERSION_REPLY_MAX = 4095;
constexpr size_t UPDATE_FIRST_RECEIVE_MAX = 4096;
constexpr size_t UPDATE_SIGNATURE_SIZE = 64;
constexpr size_t UPDATE_PUBLIC_KEY_SIZE = 32;

using UpdatePublicKey = std::array<uint8_t, UPDATE_PUBLIC_KEY_SIZE>;

struct UpdateConfig {
    std::string host;  // empty: the server is unknown (lookup fails)
    uint16_t port = UPDATE_DEFAULT_PORT;
    // Where the installer is written (replaced when it exists).
    std::string installer_path;
    // The key installers are signed with; none refuses every installer.
    std::optional<UpdatePublicKey> public_key;
    // Real time of one wait step (tests shorten it; see platform/stream.h).
    uint32_t real_step_ms = STREAM_STEP_MS;
    // How the server's name is looked up.
    NameLookupMaker name_lookup = make_system_name_lookup;
};

// The configuration of this program: the server from QUORVELIX_UPDATE_SERVER
// ("host" or "host:port"), the installer under the home folder's cache,
// the public key the build was configured with.
UpdateConfig update_config_from_environment();
// The build's public key (CMake cache setting QV_UPDATE_PUBLIC_KEY, 64 hex
// digits); none when the build has none.
std::optional<UpdatePublicKey> built_in_update_key();
// 64 hex digits to a key; none for anything else.
std::optional<UpdatePublicKey> parse_public_key(const std::string& hex);

// The check window, the question and the message window.
class UpdateView {
public:
    virtual ~UpdateView() = default;
    // "Checking for updates...", centred, fixed, close button swallowed;
    // a 400 x 40 progress bar at fraction 0.
    virtual void open_window() = 0;
    virtual void set_fraction(double fraction) = 0;
    virtual void set_text(const std::string& text) = 0;
    virtual void hide_window() = 0;
    virtual void show_window() = 0;
    virtual void destroy_window() = 0;
    // Yes/No without a parent window; true for Yes.
    virtual bool ask(const std::string& question) = 0;
    virtual void show_message(const std::string& text) = 0;
    // Returns when the message window has been closed.
    virtual void wait_message_closed() = 0;
};

enum class UpdateOutcome {
    Off,       // the check is switched off: nothing was done
    Current,   // the server has the own major and minor
    Declined,  // a version was offered and the user said No
    Failed,    // `text` says why
    Started,   // the installer was started (the program ends)
};

struct UpdateResult {
    UpdateOutcome outcome = UpdateOutcome::Off;
    std::string text;  // the message to show: set only for Failed
};

class UpdateCheck {
public:
    UpdateCheck(Clock& clock, EventPump& events, UpdateView& view, UpdateConfig config);

    // The whole check; with `enabled` false it does nothing.
    UpdateResult update_check(bool enabled);

    // Starts the verified installer; false when it could not be started.
    std::function<bool(const std::string& path)> start_installer;
    // Ends the program (exit code 0) after the installer started.
    std::function<void()> exit_program;

    UpdateConfig config;
    // The version the server offered in the last check.
    std::optional<ProgramVersion> offered;

private:
    UpdateResult run();
    void step(double fraction);
    // Connects `stream_` to the server; false when it cannot.
    bool connect();
    // Sends the request and reads the reply until the server closes it or
    // `max` bytes are there; false on a short send or a failed first
    // receive.
    bool fetch(const std::string& request, std::string& reply, size_t max);
    UpdateResult download(const ProgramVersion& v);
    bool signature_valid(const ProgramVersion& v);

    Clock& clock_;
    EventPump& events_;
    UpdateView& view_;
    std::optional<in_addr> address_;
    std::unique_ptr<Stream> stream_;
};

// The request for a path on the update server (":port" follows the host
// only for a port other than 80).
std::string update_request(const std::string& host, uint16_t port, const std::string& path);
std::string version_path();
std::string installer_server_path(const ProgramVersion& v);

// Checks `signature` (64 bytes) over the file's contents; false when the
// file cannot be read, the signature is malformed or it does not verify.
bool installer_signature_valid(const std::string& file_path, const std::string& signature,
                               const UpdatePublicKey& key);

// Starts a file with the desktop's opener ("xdg-open" with the path as its
// one argument, no shell); false when it could not be started.
bool open_with_desktop(const std::string& path);

}  // namespace qv
