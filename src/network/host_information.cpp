#include "network/host_information.h"

#include <unistd.h>

#include <array>
#include <cstring>

clsHostInformation::clsHostInformation() {
    std::array<char, 256> buffer{};
    // One byte stays NUL, so a name cut at the buffer's end still ends there.
    if (gethostname(buffer.data(), buffer.size() - 1) != 0) return;
    hostName_ = QString::fromLocal8Bit(buffer.data(), qsizetype(std::strlen(buffer.data())));
}
