#include "sound/canberra_player.h"

#include <canberra.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace qv {

namespace {

// The library reports the end of a sound from its own thread.
struct PlayWait {
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false;
    int result = CA_SUCCESS;
};

void on_finished(ca_context*, uint32_t, int error, void* userdata)
{
    auto* wait = static_cast<PlayWait*>(userdata);
    std::lock_guard<std::mutex> lock(wait->mutex);
    wait->done = true;
    wait->result = error;
    wait->done_signal.notify_all();
}

constexpr uint32_t SOUND_ID = 1;

}  // namespace

CanberraPlayer::CanberraPlayer()
{
    if (ca_context_create(&context_) != CA_SUCCESS)
        context_ = nullptr;
}

CanberraPlayer::~CanberraPlayer()
{
    if (context_)
        ca_context_destroy(context_);
}

bool CanberraPlayer::play_file(const std::string& path)
{
    if (!context_ || path.empty())
        return false;
    // Only a regular file is handed to the library (a FIFO would block it).
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;

    ca_proplist* props = nullptr;
    if (ca_proplist_create(&props) != CA_SUCCESS)
        return false;
    ca_proplist_sets(props, CA_PROP_MEDIA_FILENAME, path.c_str());
    // Played as an event sound that is never taken from the cache.
    ca_proplist_sets(props, CA_PROP_CANBERRA_CACHE_CONTROL, "never");

    // The wait lives on the heap and is shared with the callback only
    // through the library; it is freed after the library is done with it.
    auto wait = std::make_unique<PlayWait>();
    const int started = ca_context_play_full(context_, SOUND_ID, props, on_finished, wait.get());
    ca_proplist_destroy(props);
    if (started != CA_SUCCESS)
        return false;

    std::unique_lock<std::mutex> lock(wait->mutex);
    if (!wait->done_signal.wait_for(lock, std::chrono::milliseconds(SOUND_PLAY_LIMIT_MS),
                                    [&] { return wait->done; })) {
        lock.unlock();
        ca_context_cancel(context_, SOUND_ID);
        lock.lock();
        // Cancelling reports the end through the callback as well.
        wait->done_signal.wait_for(lock, std::chrono::seconds(5), [&] { return wait->done; });
        if (!wait->done) {
            // The library still holds the pointer: leave the wait to it.
            lock.unlock();
            (void)wait.release();
            return false;
        }
    }
    return wait->result == CA_SUCCESS;
}

}  // namespace qv
