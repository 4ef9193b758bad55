/*
 * Runs the program's update check: it resolves the update server, fetches the version text over
 * HTTP/1.0 and compares its major and minor numbers with the program's own, then asks the user
 * whether to download. On Yes, download streams the installer into a private file while moving the
 * progress bar, fetches its detached Ed25519 signature and verifies the file with libsodium before
 * handing it to the desktop opener and ending the program. update_check calls run, run calls
 * download, and download calls signature_valid. All of them share stream_, which connect replaces
 * with a fresh connection each time, and address_, which run resolves once for all three
 * connections.
 */
#include "net/update_check.h"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/files.h"
#include "platform/hex.h"
#include "settings/settings.h"

extern char** environ;

namespace qv {

namespace {

// step sleeps this long on the program's clock before pumping events, so the window can redraw
// between stages.
constexpr uint32_t STEP_PAUSE_MS = 10;
constexpr uint32_t BEFORE_INSTALLER_MS = 500;

// Only Failed results carry text, here the translated message for `text`.
UpdateResult failed(TextId text)
{
    return UpdateResult{UpdateOutcome::Failed, ui_text(text)};
}

// The installer file, replaced when it exists; never through a link.
UniqueFd create_installer(const std::string& path)
{
    // For "/h/.cache/q/A.exe" the loop creates "/h", then "/h/.cache", then "/h/.cache/q". mkdir
    // errors such as an existing folder are ignored, and mode 0700 applies only to folders it
    // creates. A path with no slash, or one whose only slash is the leading one, skips the loop.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        // The folder and its parents, private to the user.
        for (size_t at = 1; at <= slash; ++at)
            if (at == slash || path[at] == '/')
                ::mkdir(path.substr(0, at).c_str(), 0700);
    }
    // O_TRUNC empties an existing file before writing, and mode 0700 applies only when the file is
    // created. A failed open's -1 reaches the caller, whose !fd check turns it into a failure.
    return UniqueFd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700));
}

}  // namespace

std::optional<UpdatePublicKey> parse_public_key(const std::string& hex)
{
    // 32 key bytes take exactly 64 hex digits; any other length is refused before decoding.
    if (hex.size() != 2 * UPDATE_PUBLIC_KEY_SIZE)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    // The decoded count is checked again, so only exactly 32 bytes become a key.
    if (!read_hex_bytes(hex, bytes, HexCase::Any) || bytes.size() != UPDATE_PUBLIC_KEY_SIZE)
        return std::nullopt;
    UpdatePublicKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

std::optional<UpdatePublicKey> built_in_update_key()
{
#ifdef QV_UPDATE_PUBLIC_KEY
    // A malformed build value also yields no key, and then every installer is refused.
    return parse_public_key(QV_UPDATE_PUBLIC_KEY);
#else
    return std::nullopt;
#endif
}

UpdateConfig update_config_from_environment()
{
    UpdateConfig config;
    // A value that parse_host_port rejects leaves host and port at their defaults.
    if (const char* server = std::getenv("QUORVELIX_UPDATE_SERVER")) {
        if (auto hp = parse_host_port(server, UPDATE_DEFAULT_PORT)) {
            config.host = hp->host;
            config.port = hp->port;
        }
    }
    const std::string home = home_folder();
    // With no home folder the path lies under "/nonexistent" rather than relative to the working
    // folder.
    config.installer_path =
        (home.empty() ? std::string("/nonexistent") : home) + "/.cache/quorvelix/Autoupdate.exe";
    config.public_key = built_in_update_key();
    return config;
}

std::string update_request(const std::string& host, uint16_t port, const std::string& path)
{
    // A server on another port than 80 is named with it, as absolute
    // request targets require.
    const std::string authority =
        port == UPDATE_DEFAULT_PORT ? host : host + ":" + std::to_string(port);
    return "GET http://" + authority + path + " HTTP/1.0\r\n\r\n";
}

std::string version_path()
{
    return std::string("/programator/") + UPDATE_PROGRAM_NAME + "_version";
}

std::string installer_server_path(const ProgramVersion& v)
{
    // Version 3.76.0 gives "/programator/QUORVELIX_setup_3.76.0.exe"; snprintf cuts anything past
    // 127 characters.
    char out[128];
    std::snprintf(out, sizeof out, "/programator/%s_setup_%d.%d.%d.exe", UPDATE_PROGRAM_NAME,
                  v.major, v.minor, v.third);
    return out;
}

bool installer_signature_valid(const std::string& file_path, const std::string& signature,
                               const UpdatePublicKey& key)
{
    // sodium_init must succeed before any verification, and only a 64-byte signature is tried.
    if (signature.size() != UPDATE_SIGNATURE_SIZE || sodium_init() < 0)
        return false;
    // O_NOFOLLOW refuses a symbolic link in place of the file that was written.
    const UniqueFd fd(::open(file_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return false;
    // The whole file is read into memory because the detached verify takes one buffer; any read
    // error rejects the file.
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (!ok)
        return false;
    // True only when libsodium reports a match (return value 0).
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       bytes.data(), bytes.size(), key.data()) == 0;
}

bool open_with_desktop(const std::string& path)
{
    // The path is the opener's single argument; posix_spawnp looks "xdg-open" up in PATH, and no
    // shell parses the path.
    std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()),
                            nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // The opener hands the file on and ends; its status says whether it could.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    // Success means a normal exit with status 0; a signal or a nonzero status means false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Both hooks are public, so a caller can replace them after construction; the defaults launch
// through the desktop and exit with code 0.
UpdateCheck::UpdateCheck(Clock& clock, EventPump& events, UpdateView& view, UpdateConfig cfg)
    : config(std::move(cfg)), clock_(clock), events_(events), view_(view)
{
    start_installer = open_with_desktop;
    exit_program = [] { std::exit(0); };
}

// A negative fraction leaves the bar where it is and only pauses and pumps events.
void UpdateCheck::step(double fraction)
{
    if (fraction >= 0)
        view_.set_fraction(fraction);
    clock_.sleep_ms(STEP_PAUSE_MS);
    events_.pump();
}

// offered is cleared first, so after a check that fails before the version reply it stays empty.
UpdateResult UpdateCheck::update_check(bool enabled)
{
    if (!enabled)
        return UpdateResult{UpdateOutcome::Off, {}};
    offered.reset();
    view_.open_window();
    view_.set_fraction(0);
    UpdateResult result = run();
    // Whatever stage run ended in, its last connection is closed here.
    if (stream_)
        stream_->close();
    stream_.reset();
    // For Started, download has already destroyed the window before launching.
    if (result.outcome != UpdateOutcome::Started)
        view_.destroy_window();
    return result;
}

// Each call makes a new Stream, dropping the previous one; without a resolved address it fails
// without trying.
bool UpdateCheck::connect()
{
    stream_ = std::make_unique<Stream>(clock_, config.real_step_ms);
    return address_ && stream_->connect_tcp(*address_, config.port, UPDATE_TIMEOUT_MS);
}

// Each receive asks for at most what is left below `max`. With max 4095, reading stops at 4095
// bytes even when the server has more.
bool UpdateCheck::fetch(const std::string& request, std::string& reply, size_t max)
{
    reply.clear();
    if (!stream_->send_all(request, UPDATE_TIMEOUT_MS))
        return false;
    char buffer[UPDATE_BUFFER_SIZE];
    bool first = true;
    while (reply.size() < max) {
        const int n = stream_->receive(buffer, std::min(sizeof buffer, max - reply.size()),
                                       UPDATE_TIMEOUT_MS);
        if (n <= 0) {
            // An end or error after some data just ends the reply; a
            // time-out is an error wherever it comes.
            if (first || n == STREAM_TIMED_OUT)
                return false;
            break;
        }
        first = false;
        reply.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// The bar moves through 0.33 (connecting), 0.66 (request sent) and 1.0 (version parsed).
UpdateResult UpdateCheck::run()
{
    view_.set_text(ui_text(TXT_GETTING_SERVER_ADDRESS));
    step(-1);
    // address_ is kept for the later connections in download and signature_valid.
    address_ = resolve_ipv4(clock_, config.host, UPDATE_TIMEOUT_MS, config.real_step_ms,
                            config.name_lookup);
    if (!address_)
        return failed(TXT_CANNOT_FIND_UPDATE_SERVER);

    view_.set_text(ui_text(TXT_CHECKING_VERSION));
    step(0.33);
    if (!connect())
        return failed(TXT_CANNOT_CONNECT);

    step(0.66);
    std::string reply;
    if (!fetch(update_request(config.host, config.port, version_path()), reply,
               UPDATE_VERSION_REPLY_MAX))
        return failed(TXT_UPDATE_CHECK_ERROR);
    const HttpBody body = http_body(reply);
    // A reply whose body length is 0 fails the check.
    if (body.length == 0)
        return failed(TXT_UPDATE_CHECK_ERROR);
    std::string_view text(reply);
    // Both bounds are clamped to the reply: for a 200-byte reply with offset 180 and length 50,
    // text is the last 20 bytes.
    text = text.substr(std::min(body.offset, text.size()));
    text = text.substr(0, std::min(body.length, text.size()));
    const auto version = parse_version(text);
    if (!version)
        return failed(TXT_UPDATE_CHECK_ERROR);

    step(1.0);
    stream_->close();
    // offered is set even when the server has the current version.
    offered = version;

    // The third number is not compared.
    if (version->major == OWN_VERSION_MAJOR && version->minor == OWN_VERSION_MINOR)
        return UpdateResult{UpdateOutcome::Current, {}};

    // The check window is hidden while the question is open and shown again by download.
    view_.hide_window();
    if (!view_.ask(
            format_text(TXT_VERSION_AVAILABLE, {version->major, version->minor, version->third})))
        return UpdateResult{UpdateOutcome::Declined, {}};
    return download(*version);
}

UpdateResult UpdateCheck::download(const ProgramVersion& v)
{
    view_.set_fraction(0);
    view_.set_text(ui_text(TXT_DOWNLOADING_UPDATE));
    view_.show_window();
    step(-1);
    // A second connection is needed because the version connection was closed.
    if (!connect())
        return failed(TXT_CANNOT_CONNECT);
    step(0.02);

    // The file is created only after the server connects, and before the request is sent.
    UniqueFd fd = create_installer(config.installer_path);
    if (!fd)
        return failed(TXT_UPDATE_CHECK_ERROR);

    if (!stream_->send_all(update_request(config.host, config.port, installer_server_path(v)),
                           UPDATE_TIMEOUT_MS))
        return failed(TXT_UPDATE_CHECK_ERROR);
    char buffer[UPDATE_BUFFER_SIZE];
    // The first block is at most 4096 bytes, and the header end must lie inside it for http_body
    // to find the body.
    const int first = stream_->receive(buffer, UPDATE_FIRST_RECEIVE_MAX, UPDATE_TIMEOUT_MS);
    if (first <= 0)
        return failed(TXT_UPDATE_CHECK_ERROR);
    const std::string_view head(buffer, static_cast<size_t>(first));
    const HttpBody body = http_body(head);
    if (body.length == 0)
        return failed(TXT_UPDATE_CHECK_ERROR);

    step(0.01);
    // Nothing past the announced length is kept.
    const size_t with_head =
        std::min(head.size() - std::min(body.offset, head.size()), body.length);
    if (!write_all(fd.get(), buffer + body.offset, with_head))
        return failed(TXT_UPDATE_CHECK_ERROR);
    size_t received = with_head;
    while (received < body.length) {
        // The bar runs from 0.01 to 1.0: 500000 of 1000000 bytes gives 0.505.
        view_.set_fraction(static_cast<double>(received) * 0.99 / static_cast<double>(body.length) +
                           0.01);
        events_.pump();
        const int n = stream_->receive(buffer, sizeof buffer, UPDATE_TIMEOUT_MS);
        if (n <= 0)
            return failed(TXT_UPDATE_CHECK_ERROR);
        // The last chunk is trimmed so the file holds exactly body.length bytes.
        const size_t keep = std::min(static_cast<size_t>(n), body.length - received);
        if (!write_all(fd.get(), buffer, keep))
            return failed(TXT_UPDATE_CHECK_ERROR);
        received += keep;
    }
    step(1.0);
    stream_->close();
    // The file is closed before verification, which reopens it by path.
    fd.reset();

    // Nothing downloaded runs unless it carries the signature of the key
    // the program was built with.
    if (!signature_valid(v)) {
        ::unlink(config.installer_path.c_str());
        return failed(TXT_UPDATE_CHECK_ERROR);
    }

    // The user closes the notice before the installer starts; the window is destroyed while the
    // notice is open.
    clock_.sleep_ms(BEFORE_INSTALLER_MS);
    view_.show_message(ui_text(TXT_INSTALLER_WILL_START));
    view_.destroy_window();
    view_.wait_message_closed();
    if (!start_installer || !start_installer(config.installer_path))
        return failed(TXT_UPDATE_CHECK_ERROR);
    // The default hook ends the process, so Started is returned only when exit_program has been
    // replaced or emptied.
    if (exit_program)
        exit_program();
    return UpdateResult{UpdateOutcome::Started, {}};
}

// Verification fetches the installer's path plus ".sig" over a third connection.
bool UpdateCheck::signature_valid(const ProgramVersion& v)
{
    if (!config.public_key)
        return false;
    if (!connect())
        return false;
    std::string reply;
    const bool fetched =
        fetch(update_request(config.host, config.port, installer_server_path(v) + ".sig"), reply,
              UPDATE_VERSION_REPLY_MAX);
    // The connection is closed whether or not the fetch succeeded.
    stream_->close();
    if (!fetched)
        return false;
    const HttpBody body = http_body(reply);
    // The body must be exactly 64 bytes and lie wholly inside the reply.
    if (body.length != UPDATE_SIGNATURE_SIZE || reply.size() < body.offset + UPDATE_SIGNATURE_SIZE)
        return false;
    return installer_signature_valid(config.installer_path,
                                     reply.substr(body.offset, UPDATE_SIGNATURE_SIZE),
                                     *config.public_key);
}

}  // namespace qv
