/*
 * Gives each thread its own working buffers, made on first use.
 */
#include "synthesis/WorkBuffers.h"

namespace drum::blocks
{
WorkBuffers& threadWorkBuffers() noexcept
{
    thread_local WorkBuffers buffers;
    return buffers;
}
} // namespace drum::blocks
