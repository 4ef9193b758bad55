// A real PostgreSQL server for one test (or bench): a fresh cluster made
// with initdb in a temporary folder, listening only on a Unix socket in that
// folder, stopped at once (as "pg_ctl stop -m immediate" does) and removed
// when the object goes, also when the test failed. When the tests run as
// root the server runs as the unprivileged user "nobody", who then owns the
// folder. The server also ends if the test program dies without stopping
// it. It never quietly does nothing: running() is false with failure()
// saying why.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace qv::test {

// The server's own administrator (trusted on the socket) and the database.
constexpr char PG_ADMIN[] = "qvadmin";
constexpr char PG_DATABASE[] = "postgres";

class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool running() const { return pid_ > 0; }
    // Why the server could not be made or started, with its log.
    const std::string& failure() const { return failure_; }
    // The folder holding the socket; the data live in <folder>/data.
    const std::string& folder() const { return folder_; }

    // A connection string for `user` (the administrator when empty) with
    // `extra` keywords appended.
    std::string connection(const std::string& user = "", const std::string& extra = "") const;
    // Runs `sql` as the administrator; "" when it worked, else the error.
    // The first column of the last statement's rows goes to `rows`.
    std::string admin(const std::string& sql, std::vector<std::string>* rows = nullptr) const;

    // Stops the server at once, without a checkpoint.
    void stop();
    // Starts it again on the same data; false with failure().
    bool start();

private:
    bool make_cluster();

    std::string folder_;
    std::string bin_;
    std::string failure_;
    pid_t pid_ = -1;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool drop_privileges_ = false;
};

}  // namespace qv::test
