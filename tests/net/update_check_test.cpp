/*
 * Tests the update check against a small HTTP server on 127.0.0.1. Each test gives UpdateServer
 * one reply per request path and runs UpdateCheck with a RecordingView, a virtual clock and
 * recorders in place of starting the installer and exiting. It then checks the outcome, the text
 * for the user, the questions and messages shown, and the raw request lines. The fixture points
 * HOME at a temporary folder, so the installer file lands under it. KeyPair makes libsodium
 * signing keys, so installers can be signed correctly or wrongly. Other tests cover the pure
 * helpers: request lines, configuration from the environment and public key parsing.
 */
#include <gtest/gtest.h>

#include <sodium.h>
#include <stdlib.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "i18n/ui_text.h"
#include "net/update_check.h"
#include "platform/clock.h"
#include "settings/temp_dir.h"
#include "support/loopback_server.h"
#include "support/scripted_name_lookup.h"

namespace qv {
namespace {

// An update server on 127.0.0.1: answers each request by its path from a
// table; a path missing from the table gets no answer at all (the server
// stays silent until the client gives up).
class UpdateServer {
public:
    // Every accepted connection is handed to serve. Tests pass the number of requests they expect:
    // 1 for the version file alone, 2 when no signature is fetched, 3 with installer and
    // signature.
    explicit UpdateServer(int connections)
        : server_([this](int fd, int) { serve(fd); }, connections)
    {
    }

    uint16_t port() const { return server_.port(); }
    // Replies are stored under the mutex because serve reads the table while connections are being
    // handled.
    void answer(const std::string& path, const std::string& reply)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[path] = reply;
    }
    // Returns a copy taken under the lock, so callers can index it while connections may still be
    // served.
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void serve(int fd)
    {
        // Reads only up to the blank line that ends the headers; the client's GET carries no body.
        const std::string request = test::read_until(fd, "\r\n\r\n");
        std::string reply;
        bool known;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            // "GET http://host[:port]/path HTTP/1.0"
            const size_t path_at = request.find('/', std::string("GET http://").size());
            const size_t path_end = request.find(' ', path_at == std::string::npos ? 0 : path_at);
            const std::string path = path_at == std::string::npos || path_end == std::string::npos
                                         ? std::string()
                                         : request.substr(path_at, path_end - path_at);
            auto it = replies_.find(path);
            known = it != replies_.end();
            if (known)
                reply = it->second;
        }
        // The write happens outside the lock, so a slow client does not hold up the table for
        // other connections.
        if (known)
            test::write_string(fd, reply);
        else
            test::read_all(fd);  // silent until the client closes
    }

    std::mutex mutex_;
    std::map<std::string, std::string> replies_;
    std::vector<std::string> requests_;
    // Declared last, so it is built after, and destroyed before, the mutex and tables that serve
    // uses.
    test::LoopbackServer server_;
};

// Builds a well-formed reply with an exact Content-Length. The malformed cases below differ from
// it in one point each.
std::string ok_reply(const std::string& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Records each call the update check makes on its window. ask answers with answer_yes, which
// decides whether a download follows.
struct RecordingView : UpdateView {
    void open_window() override { log.push_back("open"); }
    void set_fraction(double f) override { fractions.push_back(f); }
    void set_text(const std::string& t) override { texts.push_back(t); }
    void hide_window() override { log.push_back("hide"); }
    void show_window() override { log.push_back("show"); }
    void destroy_window() override { log.push_back("destroy"); }
    bool ask(const std::string& q) override
    {
        questions.push_back(q);
        return answer_yes;
    }
    void show_message(const std::string& t) override { messages.push_back(t); }
    void wait_message_closed() override { log.push_back("wait"); }

    bool answer_yes = false;
    std::vector<std::string> log, texts, questions, messages;
    std::vector<double> fractions;
};

// Signing keys made with libsodium's crypto_sign. sodium_init must succeed before any key is made,
// so a failure aborts the test run. sign returns the detached crypto_sign_BYTES signature as raw
// bytes.
struct KeyPair {
    UpdatePublicKey pk{};
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    KeyPair()
    {
        if (sodium_init() < 0)
            std::abort();
        crypto_sign_keypair(pk.data(), sk);
    }
    std::string sign(const std::string& data) const
    {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()),
                             data.size(), sk);
        return std::string(reinterpret_cast<char*>(sig), sizeof sig);
    }
};

class UpdateCheckTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the temporary home exists, and before any installer
    // path or update check reads HOME.
    void SetUp() override { setenv("HOME", home.path().c_str(), 1); }

    // Points the check at the loopback server, the test's public key, and an installer path under
    // the temporary home.
    UpdateConfig config(uint16_t port)
    {
        UpdateConfig c;
        c.host = "127.0.0.1";
        c.port = port;
        c.installer_path = home.file(".cache/quorvelix/Autoupdate.exe");
        c.public_key = keys.pk;
        c.real_step_ms = 1;
        return c;
    }

    // Builds a fresh UpdateCheck for each call but shares the view, clock, started and exits
    // across calls in one test. The recorders stand in for starting the installer and exiting, so
    // nothing is launched and the test process keeps running.
    UpdateResult run(UpdateConfig c)
    {
        UpdateCheck check(clock, events, view, std::move(c));
        check.start_installer = [this](const std::string& path) {
            started.push_back(path);
            return true;
        };
        check.exit_program = [this] { ++exits; };
        return check.update_check(true);
    }

    test::TempDir home;
    VirtualClock clock;
    NoEventPump events;
    RecordingView view;
    KeyPair keys;
    std::vector<std::string> started;
    int exits = 0;
};

const std::string VERSION_PATH = "/programator/QUORVELIX_version";

// Both replies are treated as the same major and minor as the program, so neither asks a question.
// The view is not reset, so "destroy" as the last entry is the second run's.
TEST_F(UpdateCheckTest, OwnMajorAndMinorAreCurrentWhateverTheThirdNumber)
{
    for (const char* body : {"VERSION 3.76.0", "VERSION 3.76.9\r\n"}) {
        UpdateServer server(1);
        server.answer(VERSION_PATH, ok_reply(body));
        UpdateResult r = run(config(server.port()));
        EXPECT_EQ(r.outcome, UpdateOutcome::Current) << body;
        EXPECT_TRUE(r.text.empty());
        EXPECT_TRUE(view.questions.empty());
        ASSERT_EQ(server.requests().size(), 1u);
        // Absolute-URI request form, naming the port because it is not 80.
        EXPECT_EQ(server.requests()[0], "GET http://127.0.0.1:" + std::to_string(server.port()) +
                                            "/programator/QUORVELIX_version HTTP/1.0\r\n\r\n");
    }
    EXPECT_EQ(view.log.back(), "destroy");
}

// On port 80 the request names the host without a port. The installer path is built from all three
// version numbers.
TEST_F(UpdateCheckTest, RequestOnPort80NamesOnlyTheHost)
{
    EXPECT_EQ(update_request("updates.example", 80, version_path()),
              "GET http://updates.example/programator/QUORVELIX_version HTTP/1.0\r\n\r\n");
    EXPECT_EQ(installer_server_path(ProgramVersion{3, 77, 2}),
              "/programator/QUORVELIX_setup_3.77.2.exe");
}

// The view is reset on each pass because questions accumulate across runs. substr(8) drops
// "VERSION " (8 characters), leaving e.g. "3.75.0".
TEST_F(UpdateCheckTest, OlderAndNewerVersionsAreOfferedAndDeclineEndsQuietly)
{
    for (const char* body : {"VERSION 3.75.0", "VERSION 4.0.0"}) {
        view = RecordingView{};
        UpdateServer server(1);
        server.answer(VERSION_PATH, ok_reply(body));
        UpdateResult r = run(config(server.port()));
        EXPECT_EQ(r.outcome, UpdateOutcome::Declined) << body;
        EXPECT_TRUE(r.text.empty());
        ASSERT_EQ(view.questions.size(), 1u);
        const std::string v = std::string(body).substr(8);
        EXPECT_EQ(view.questions[0],
                  "Version " + v + " is available.\nDo you want to download latest version?");
        EXPECT_TRUE(view.messages.empty());
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

// Each reply must fail with the same text. The third hides a valid length behind a 2100-byte
// header line. "Cut at its length" reads 11 bytes, "VERSION 4.0", which has only two numbers. The
// empty reply closes without writing anything.
TEST_F(UpdateCheckTest, MalformedVersionRepliesAreUpdateErrors)
{
    const std::string long_header = "X-Pad: " + std::string(2100, 'p') + "\r\n";
    const std::string cases[] = {
        "HTTP/1.0 200 OK\r\n\r\nVERSION 4.0.0",                        // no length
        "HTTP/1.0 200 OK\r\ncontent-length: 13\r\n\r\nVERSION 4.0.0",  // other letter case
        "HTTP/1.0 200 OK\r\nContent-Length: 13\r\n" + long_header + "\r\nVERSION 4.0.0",
        "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nVERSION 4.0",    // two numbers
        "HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nVERSION 4.0.0",  // cut at its length
        "",                                                            // closed at once
    };
    for (const auto& reply : cases) {
        UpdateServer server(1);
        server.answer(VERSION_PATH, reply);
        UpdateResult r = run(config(server.port()));
        EXPECT_EQ(r.outcome, UpdateOutcome::Failed) << reply;
        EXPECT_EQ(r.text, "Update check error.") << reply;
    }
}

// An empty host fails at name lookup. For the refused case, a server that accepts no connections
// is built and destroyed at once, so its port has no listener.
TEST_F(UpdateCheckTest, UnknownHostAndRefusedConnection)
{
    UpdateConfig c = config(1);
    c.host = "";
    UpdateResult r = run(c);
    EXPECT_EQ(r.text, "Cannot find update server.");

    uint16_t closed_port;
    {
        test::LoopbackServer gone(nullptr, 0);
        closed_port = gone.port();
    }
    r = run(config(closed_port));
    EXPECT_EQ(r.outcome, UpdateOutcome::Failed);
    EXPECT_EQ(r.text, "Cannot connect to server");
}

// A resolver that does not answer holds the check no longer than the
// server's 10 s, and the check ends with the lookup's own failure.
TEST_F(UpdateCheckTest, SilentResolverEndsTheCheckAtTheDeadline)
{
    auto log = std::make_shared<test::ScriptedLookupLog>();
    UpdateConfig c = config(UPDATE_DEFAULT_PORT);
    c.host = "updates.example";
    c.name_lookup =
        test::scripted_lookups(clock, test::SILENT_RESOLVER_MS, std::nullopt, log);
    const uint64_t start = clock.now_ms();
    const UpdateResult r = run(c);
    EXPECT_EQ(log->host, "updates.example");
    EXPECT_TRUE(log->given_up);
    EXPECT_EQ(r.outcome, UpdateOutcome::Failed);
    EXPECT_EQ(r.text, "Cannot find update server.");
    // The lookup's scripted silence is cut off by the check's deadline; up to 1000 ms beyond it is
    // allowed.
    EXPECT_LE(clock.now_ms() - start, UPDATE_TIMEOUT_MS + 1000);
    EXPECT_EQ(view.log.back(), "destroy");
}

TEST_F(UpdateCheckTest, SilentServerTimesOutOnTheClock)
{
    UpdateServer server(1);  // no answer for any path
    const uint64_t start = clock.now_ms();
    UpdateResult r = run(config(server.port()));
    EXPECT_EQ(r.text, "Update check error.");
    // The lower bound shows the check waited the full timeout on the virtual clock rather than
    // failing early.
    EXPECT_GE(clock.now_ms() - start, UPDATE_TIMEOUT_MS);
    EXPECT_EQ(view.log.back(), "destroy");
}

// Byte i is (7i + 3) mod 256: i = 0 gives 3, i = 1 gives 10, i = 37 gives 262 & 255 = 6. Because
// the values vary from byte to byte, a shifted, cut or padded copy fails the comparison.
std::string installer_bytes()
{
    std::string data(20000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return data;
}

// Matches the "VERSION 3.77.1" reply used with it.
const std::string SETUP_PATH = "/programator/QUORVELIX_setup_3.77.1.exe";

TEST_F(UpdateCheckTest, SignedInstallerIsDownloadedAndStarted)
{
    const std::string installer = installer_bytes();
    UpdateServer server(3);
    server.answer(VERSION_PATH, ok_reply("VERSION 3.77.1"));
    server.answer(SETUP_PATH, ok_reply(installer));
    server.answer(SETUP_PATH + ".sig", ok_reply(keys.sign(installer)));
    view.answer_yes = true;
    // An old file is replaced.
    UpdateConfig c = config(server.port());
    // Creates the cache folders and a 30000-byte old file. The exact 20000-byte comparison later
    // shows the file was replaced, not just overwritten at its start.
    mkdir(home.file(".cache").c_str(), 0700);
    mkdir(home.file(".cache/quorvelix").c_str(), 0700);
    test::write_bytes(c.installer_path, std::string(30000, 'x'));

    UpdateResult r = run(c);
    EXPECT_EQ(r.outcome, UpdateOutcome::Started);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], c.installer_path);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(test::read_bytes(c.installer_path), installer);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Program installer will start. Press OK.");
    // Version, installer and signature make the three requests; the order is checked only for the
    // second, the installer.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1], "GET http://127.0.0.1:" + std::to_string(server.port()) + SETUP_PATH +
                               " HTTP/1.0\r\n\r\n");
    // Progress rises from 0 through the download to 1.
    EXPECT_EQ(view.fractions.front(), 0.0);
    EXPECT_EQ(view.fractions.back(), 1.0);
    // A value strictly between 0.02 and 1 shows progress was reported during the download, not
    // only at its ends.
    bool between = false;
    for (double f : view.fractions)
        between = between || (f > 0.02 && f < 1.0);
    EXPECT_TRUE(between);
    EXPECT_NE(std::find(view.texts.begin(), view.texts.end(), "Downloading update..."),
              view.texts.end());
}

// Each case must fail without starting anything and must delete the downloaded file. 63 bytes is
// one short of the 64 that libsodium's crypto_sign_BYTES defines. A 404 gives no signature at all.
// A configuration without a public key rejects even a correct signature.
TEST_F(UpdateCheckTest, InstallerWithoutValidSignatureIsDeletedAndNotStarted)
{
    const std::string installer = installer_bytes();
    KeyPair other;
    std::string tampered = installer;
    tampered[100] ^= 1;
    struct Case {
        const char* what;
        std::string sig_reply;
        bool with_key;
    } cases[] = {
        {"signed by another key", ok_reply(other.sign(installer)), true},
        {"signature of other bytes", ok_reply(keys.sign(tampered)), true},
        {"signature too short", ok_reply(keys.sign(installer).substr(0, 63)), true},
        {"no signature", "HTTP/1.0 404 Not Found\r\n\r\n", true},
        {"build without a key", ok_reply(keys.sign(installer)), false},
    };
    for (const auto& c : cases) {
        view = RecordingView{};
        view.answer_yes = true;
        started.clear();
        UpdateServer server(3);
        server.answer(VERSION_PATH, ok_reply("VERSION 3.77.1"));
        server.answer(SETUP_PATH, ok_reply(installer));
        server.answer(SETUP_PATH + ".sig", c.sig_reply);
        UpdateConfig cfg = config(server.port());
        if (!c.with_key)
            cfg.public_key.reset();
        UpdateResult r = run(cfg);
        EXPECT_EQ(r.outcome, UpdateOutcome::Failed) << c.what;
        EXPECT_EQ(r.text, "Update check error.") << c.what;
        EXPECT_TRUE(started.empty()) << c.what;
        EXPECT_FALSE(test::file_exists(cfg.installer_path)) << c.what;
        EXPECT_TRUE(view.messages.empty()) << c.what;
    }
    EXPECT_EQ(exits, 0);
}

// The server is sized for two connections, since no signature is requested after a short download.
// The reply promises 30000 bytes and delivers 20000.
TEST_F(UpdateCheckTest, DownloadEndedEarlyIsAnError)
{
    const std::string installer = installer_bytes();
    UpdateServer server(2);
    server.answer(VERSION_PATH, ok_reply("VERSION 4.1.0"));
    // Announces more than it sends, then closes.
    server.answer("/programator/QUORVELIX_setup_4.1.0.exe",
                  "HTTP/1.0 200 OK\r\nContent-Length: 30000\r\n\r\n" + installer);
    view.answer_yes = true;
    UpdateConfig c = config(server.port());
    UpdateResult r = run(c);
    EXPECT_EQ(r.text, "Update check error.");
    EXPECT_TRUE(started.empty());
    // The partial file stays; it is never started.
    EXPECT_EQ(test::read_bytes(c.installer_path), installer);
}

// update_check(false) touches neither the view nor the network. Stopping the server first lets
// served() be read as final.
TEST_F(UpdateCheckTest, SwitchedOffMakesNoNetworkAccess)
{
    test::LoopbackServer server(nullptr, 1);
    UpdateCheck check(clock, events, view, config(server.port()));
    UpdateResult r = check.update_check(false);
    EXPECT_EQ(r.outcome, UpdateOutcome::Off);
    EXPECT_TRUE(view.log.empty());
    server.stop();
    EXPECT_EQ(server.served(), 0);
}

// A bare host gets port 80; "host:port" is split at the colon. With the variable unset, the host
// is empty, which the unknown-host test shows ends as "Cannot find update server."
TEST(UpdateConfig, ServerComesFromTheEnvironment)
{
    test::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    setenv("QUORVELIX_UPDATE_SERVER", "updates.example", 1);
    UpdateConfig c = update_config_from_environment();
    EXPECT_EQ(c.host, "updates.example");
    EXPECT_EQ(c.port, 80);
    EXPECT_EQ(c.installer_path, home.path() + "/.cache/quorvelix/Autoupdate.exe");
    setenv("QUORVELIX_UPDATE_SERVER", "10.1.2.3:8080", 1);
    c = update_config_from_environment();
    EXPECT_EQ(c.host, "10.1.2.3");
    EXPECT_EQ(c.port, 8080);
    unsetenv("QUORVELIX_UPDATE_SERVER");
    EXPECT_TRUE(update_config_from_environment().host.empty());
}

// 64 hex digits make 32 bytes, in either letter case. Byte 1 comes from "11" and byte 31 from the
// upper-case "FF".
TEST(UpdateConfig, PublicKeyIsSixtyFourHexDigits)
{
    EXPECT_TRUE(parse_public_key(std::string(64, 'a')).has_value());
    EXPECT_FALSE(parse_public_key(std::string(63, 'a')).has_value());
    EXPECT_FALSE(parse_public_key(std::string(64, 'g')).has_value());
    auto k = parse_public_key("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ((*k)[1], 0x11);
    EXPECT_EQ((*k)[31], 0xFF);
}

}  // namespace
}  // namespace qv
