// A fresh folder of a bench's own under TMPDIR (/tmp without it).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv::bench {

// "" (after perror) when it cannot be made.
inline std::string fresh_folder(const char* bench)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv_" + bench + "_XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return {};
    }
    return pattern;
}

}  // namespace qv::bench
