#pragma once
#include <cstddef>

// The factory seed recipes as constant data, one table per style, written by tools/seed-search.
namespace drum::seeds
{
struct SeedEntry
{
    const char* name;
    int version;
    const float* values; // one per row of specs(kind, version), in schema order
    std::size_t count;
};

struct SeedTable
{
    const SeedEntry* entries;
    std::size_t count;
};

SeedTable kickSeeds() noexcept;
SeedTable snareSeeds() noexcept;
SeedTable clapSeeds() noexcept;
SeedTable closedhatSeeds() noexcept;
SeedTable openhatSeeds() noexcept;
SeedTable fmSeeds() noexcept;
} // namespace drum::seeds
