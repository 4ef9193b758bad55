/*
 * Produces record ids as 32 lower-case hex digits built from 16 bytes, either random or a keyed
 * libsodium hash of the content. Also checks that text form and gives the host name used as the
 * bench.
 */
#include "records/record_ids.h"

#include <sodium.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace qv {

namespace {

constexpr size_t ID_BYTES = 16;
// Keeps these hashes apart from any other use of the same hash.
constexpr unsigned char ID_KEY[] = "quorvelix record id v1 ---------";

std::string hex_of(const unsigned char* bytes, size_t count)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        // Writes the high nibble first, so 0x3F gives "3f".
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace

std::string new_record_id()
{
    unsigned char bytes[ID_BYTES];
    size_t got = 0;
    // getrandom may return fewer bytes than asked, so this keeps filling until all 16 are there
    // and retries after a signal.
    while (got < ID_BYTES) {
        const ssize_t n = getrandom(bytes + got, ID_BYTES - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // On any other failure, or a zero return, the library generator overwrites all 16 bytes,
        // including any already filled.
        if (n <= 0) {
            // No random source: the library's own generator still gives one.
            randombytes_buf(bytes, ID_BYTES);
            break;
        }
        got += static_cast<size_t>(n);
    }
    return hex_of(bytes, ID_BYTES);
}

std::string stable_record_id(std::string_view content)
{
    unsigned char hash[ID_BYTES];
    // Keyed generic hash with a 16-byte output; the key's length leaves out its terminating NUL.
    crypto_generichash(hash, ID_BYTES, reinterpret_cast<const unsigned char*>(content.data()),
                       content.size(), ID_KEY, sizeof ID_KEY - 1);
    return hex_of(hash, ID_BYTES);
}

bool is_record_id(std::string_view text)
{
    // Upper-case digits are rejected, to match what hex_of writes.
    return text.size() == ID_BYTES * 2 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string bench_name()
{
    char name[HOST_NAME_MAX + 1] = {};
    // The zeroed buffer and the byte held back from gethostname make the name end in NUL even when
    // it is cut short.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "bench";
    return name;
}

}  // namespace qv
