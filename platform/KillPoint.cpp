/*
 * Raises SIGKILL on the process when the environment variable's value equals the given place.
 */
#include "platform/KillPoint.h"

#include <csignal>
#include <cstdlib>

namespace platform {

void KillPoint(std::string_view place) noexcept
{
    const char* at = std::getenv(kKillAtVariable);
    if (at && place == at)
        std::raise(SIGKILL);
}

}  // namespace platform
