/*
 * Raises the soft limit of open descriptors toward 65536, never past the hard limit and never
 * lowering it.
 */
#include "platform/descriptor_limit.h"

#include <sys/resource.h>

#include <algorithm>

void raise_descriptor_limit() {
    constexpr rlim_t kMost = 65536;
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return;
    const rlim_t wanted = std::min(r.rlim_max, std::max(r.rlim_cur, kMost));
    if (wanted <= r.rlim_cur) return;
    r.rlim_cur = wanted;
    setrlimit(RLIMIT_NOFILE, &r);
}
