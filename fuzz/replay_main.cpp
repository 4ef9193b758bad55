// Runs a fuzz target's entry point once on every kept input, without
// libFuzzer: each regular file in the folders named on the command line (and
// each file named directly), in name order. The test suite builds one such
// program per target, so an input that once made a target fail keeps being
// tried on every run, under the sanitizers where the build has them.
//
// The program runs in a HOME of its own (a fresh folder, removed at the end)
// and ends with a failure after REPLAY_TIMEOUT_SECONDS, naming the input it
// was on, rather than hang. No input at all is a failure too: a folder that
// lost its files must not pass unseen.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Targets with a mutator of their own call libFuzzer's mutation from it. The
// replay never mutates, so reaching this is a fault of the replay itself.
extern "C" size_t LLVMFuzzerMutate(uint8_t*, size_t, size_t)
{
    std::fputs("replay: LLVMFuzzerMutate called outside libFuzzer\n", stderr);
    std::abort();
}

namespace {

namespace fs = std::filesystem;

constexpr unsigned REPLAY_TIMEOUT_SECONDS = 50;

// The input being run, for the time-out message (a fixed buffer: the signal
// handler only writes it out).
char current_input[512] = "(none)";

void on_alarm(int)
{
    const char head[] = "replay: time-out on input ";
    (void)!::write(2, head, sizeof head - 1);
    (void)!::write(2, current_input, std::strlen(current_input));
    (void)!::write(2, "\n", 1);
    std::_Exit(3);
}

std::vector<fs::path> inputs_of(int argc, char** argv)
{
    std::vector<fs::path> out;
    for (int i = 1; i < argc; ++i) {
        const fs::path place(argv[i]);
        std::error_code ec;
        if (fs::is_directory(place, ec)) {
            std::vector<fs::path> here;
            for (const fs::directory_entry& e : fs::directory_iterator(place, ec))
                if (e.is_regular_file())
                    here.push_back(e.path());
            std::sort(here.begin(), here.end());
            out.insert(out.end(), here.begin(), here.end());
        } else if (fs::is_regular_file(place, ec)) {
            out.push_back(place);
        } else {
            std::fprintf(stderr, "replay: %s is neither a folder nor a file\n", argv[i]);
            std::exit(2);
        }
    }
    return out;
}

// A fresh HOME, removed again when the replay ends.
struct TemporaryHome {
    std::string path;
    TemporaryHome()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-replay-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("replay: mkdtemp");
            std::exit(2);
        }
        path = pattern;
        ::setenv("HOME", path.c_str(), 1);
    }
    ~TemporaryHome()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    std::signal(SIGALRM, on_alarm);
    ::alarm(REPLAY_TIMEOUT_SECONDS);
    const TemporaryHome home;

    const std::vector<fs::path> inputs = inputs_of(argc, argv);
    size_t bytes = 0;
    for (const fs::path& p : inputs) {
        std::snprintf(current_input, sizeof current_input, "%s", p.c_str());
        std::ifstream in(p, std::ios::binary);
        const std::vector<uint8_t> data(std::istreambuf_iterator<char>(in), {});
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "replay: cannot read %s\n", p.c_str());
            return 2;
        }
        // A copy of its own, so that reading past the input's end shows
        // under the sanitizers just as under libFuzzer.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[data.size() + (data.empty() ? 1 : 0)]);
        std::copy(data.begin(), data.end(), copy.get());
        LLVMFuzzerTestOneInput(copy.get(), data.size());
        bytes += data.size();
    }
    if (inputs.empty()) {
        std::fputs("replay: no inputs\n", stderr);
        return 1;
    }
    std::printf("replayed %zu inputs, %zu bytes\n", inputs.size(), bytes);
    return 0;
}
