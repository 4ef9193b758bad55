/*
 * Runs a throwaway PostgreSQL cluster as child processes of the test. The constructor finds the
 * newest installed server, picks an unprivileged user when running as root and makes a temporary
 * folder. It then runs make_cluster() and start(); any step that fails writes failure_ and ends
 * the chain. start() and stop() can be called again on the same data, and the destructor stops the
 * server and deletes the folder. Every connection goes through the Unix socket in that folder.
 */
#include "support/postgres_server.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <libpq-fe.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace qv::test {

namespace {

namespace fs = std::filesystem;
using Ms = std::chrono::milliseconds;

// Real-time limits for initdb, for the server to answer a ping after launch, and for the server to
// exit after SIGQUIT.
constexpr int INITDB_DEADLINE_MS = 45000;
constexpr int START_DEADLINE_MS = 30000;
constexpr int STOP_DEADLINE_MS = 10000;
// With TCP off, the port only names the socket file inside the folder, so servers in separate
// folders never clash.
constexpr char PORT[] = "5432";
constexpr char UNPRIVILEGED_USER[] = "nobody";

// The newest /usr/lib/postgresql/<version>/bin that has initdb.
std::string server_binaries()
{
    std::string best;
    int best_version = -1;
    std::error_code ignored;
    for (const fs::directory_entry& e : fs::directory_iterator("/usr/lib/postgresql", ignored)) {
        const std::string name = e.path().filename().string();
        // atoi reads the leading number of the folder name, so "16" gives 16 and a name without
        // digits gives 0.
        const int version = std::atoi(name.c_str());
        if (version > best_version && fs::exists(e.path() / "bin" / "initdb", ignored)) {
            best_version = version;
            best = (e.path() / "bin").string();
        }
    }
    return best;
}

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Waits up to deadline_ms for `pid`; its exit status, or -1 when it did not
// end in time.
int wait_child(pid_t pid, int deadline_ms)
{
    const auto end = std::chrono::steady_clock::now() + Ms(deadline_ms);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0)
            return -1;
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(Ms(20));
    }
}

}  // namespace

PostgresServer::PostgresServer()
{
    bin_ = server_binaries();
    if (bin_.empty()) {
        failure_ = "no PostgreSQL server under /usr/lib/postgresql (scripts/deps.sh installs it)";
        return;
    }
    if (geteuid() == 0) {
        // initdb and the server refuse to run as root.
        const passwd* user = getpwnam(UNPRIVILEGED_USER);
        if (!user) {
            failure_ = std::string("running as root and there is no user ") + UNPRIVILEGED_USER;
            return;
        }
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
        drop_privileges_ = true;
    }
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp fills in the six X in place, so pattern then holds the path it created.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-pg-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        failure_ = "no temporary folder for the server: " + std::string(std::strerror(errno));
        return;
    }
    folder_ = pattern;
    // The unprivileged user must own the folder, since initdb writes the data below it and the
    // server puts its socket there.
    if (drop_privileges_ && chown(folder_.c_str(), uid_, gid_) != 0) {
        failure_ = "cannot give " + folder_ + " to " + UNPRIVILEGED_USER;
        return;
    }
    if (make_cluster())
        start();
}

PostgresServer::~PostgresServer()
{
    stop();
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

namespace {

// Runs `argv` as the given user (when `drop`), its output into `log`;
// returns the child, -1 when it could not be started. With `tied` the
// child ends (SIGQUIT: the server's immediate stop) when this process does.
pid_t spawn_as(const std::vector<std::string>& args, const std::string& log, bool drop, uid_t uid,
               gid_t gid, bool tied)
{
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Taken before fork so that the child, once its death signal is set, can see whether the
    // parent has already died and exit rather than outlive it.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child: only calls that are safe after fork.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = open("/dev/null", O_RDONLY);
    // Exit code 126 marks a setup failure in the child and 127 a failed execv; wait_child sees
    // both as a nonzero status.
    if (out < 0 || in < 0)
        _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    // Groups are changed before the user, because after setuid the process may no longer change
    // them.
    if (drop && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
        _exit(126);
    // Set after the change of user, which clears it.
    if (tied && (prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || getppid() != parent))
        _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
}

}  // namespace

bool PostgresServer::make_cluster()
{
    const std::string log = folder_ + "/initdb.log";
    // Trust lets the admin role connect without a password, --no-sync skips flushing to disk, and
    // the C locale and UTF8 fix the encoding and collation.
    const pid_t pid = spawn_as({bin_ + "/initdb", "-D", folder_ + "/data", "-U", PG_ADMIN, "-A",
                                "trust", "-E", "UTF8", "--locale=C", "--no-sync"},
                               log, drop_privileges_, uid_, gid_, false);
    if (pid < 0) {
        failure_ = "initdb could not be started";
        return false;
    }
    const int status = wait_child(pid, INITDB_DEADLINE_MS);
    if (status != 0) {
        if (status < 0) {
            // A timed-out initdb is killed and reaped so it does not outlive the failure; the
            // message then shows status -1.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        failure_ = "initdb failed (status " + std::to_string(status) + "):\n" + slurp(log);
        return false;
    }
    // The administrator is trusted on the socket; every other role logs in
    // with its password.
    std::ofstream hba(folder_ + "/data/pg_hba.conf", std::ios::trunc);
    hba << "local all " << PG_ADMIN << " trust\n"
        << "local all all scram-sha-256\n";
    if (!hba) {
        failure_ = "cannot write pg_hba.conf";
        return false;
    }
    return true;
}

bool PostgresServer::start()
{
    if (running())
        return true;
    const std::string log = folder_ + "/server.log";
    // The socket goes into the folder and TCP is off. Durability settings are off for speed, and
    // small limits keep the footprint low.
    pid_ =
        spawn_as({bin_ + "/postgres", "-D", folder_ + "/data", "-k", folder_, "-p", PORT, "-c",
                  "listen_addresses=", "-c", "fsync=off", "-c", "synchronous_commit=off", "-c",
                  "full_page_writes=off", "-c", "max_connections=30", "-c", "shared_buffers=16MB"},
                 log, drop_privileges_, uid_, gid_, true);
    if (pid_ < 0) {
        failure_ = "the server could not be started";
        return false;
    }
    const std::string ping = connection("", "connect_timeout=2");
    const auto end = std::chrono::steady_clock::now() + Ms(START_DEADLINE_MS);
    for (;;) {
        int status = 0;
        // Checking for an exit first turns a crash at start into an immediate failure with the
        // log, rather than a wait until the deadline.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            failure_ = "the server ended at its start:\n" + slurp(log);
            return false;
        }
        if (PQping(ping.c_str()) == PQPING_OK)
            return true;
        if (std::chrono::steady_clock::now() >= end) {
            // stop() kills and reaps the server that gave no answer, so running() is false when
            // this returns.
            stop();
            failure_ = "the server did not answer within " + std::to_string(START_DEADLINE_MS) +
                       " ms:\n" + slurp(log);
            return false;
        }
        std::this_thread::sleep_for(Ms(50));
    }
}

void PostgresServer::stop()
{
    if (!running())
        return;
    // SIGQUIT is the immediate stop: the server ends its processes at once.
    kill(pid_, SIGQUIT);
    // After 10 s, SIGKILL ends the server and waitpid reaps it so no zombie remains.
    if (wait_child(pid_, STOP_DEADLINE_MS) < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

std::string PostgresServer::connection(const std::string& user, const std::string& extra) const
{
    // With folder /tmp/qv-pg-ab12cd this gives host=/tmp/qv-pg-ab12cd port=5432 dbname=postgres
    // user=qvadmin; a host that starts with a slash makes libpq use the socket in that folder.
    std::string out = "host=" + folder_ + " port=" + PORT + " dbname=" + PG_DATABASE +
                      " user=" + (user.empty() ? std::string(PG_ADMIN) : user);
    if (!extra.empty())
        out += " " + extra;
    return out;
}

std::string PostgresServer::admin(const std::string& sql, std::vector<std::string>* rows) const
{
    PGconn* conn = PQconnectdb(connection("", "connect_timeout=10").c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string error = PQerrorMessage(conn);
        PQfinish(conn);
        return error.empty() ? "no connection" : error;
    }
    std::string error;
    // The string may hold several statements, each giving its own result. rows keeps the first
    // column of the last one that returned rows, and error keeps the first failure.
    PQsendQuery(conn, sql.c_str());
    while (PGresult* result = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK && rows) {
            rows->clear();
            for (int r = 0; r < PQntuples(result); ++r)
                rows->push_back(PQgetvalue(result, r, 0));
        } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && error.empty()) {
            error = PQresultErrorMessage(result);
        }
        PQclear(result);
    }
    PQfinish(conn);
    return error;
}

}  // namespace qv::test
