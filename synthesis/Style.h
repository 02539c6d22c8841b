#pragma once
#include <vector>

namespace drum
{
// One factory recipe a generated sound starts from: its schema version (with the style's kind it picks
// specs(kind, version)), one value per schema row in the row's own units, and its display name, a
// static text the seed neither owns nor copies.
struct Seed
{
    int version = 1;
    std::vector<float> values;
    const char* name = "";
};

// One factory sound family: the kind of all its seeds, the seeds in their fixed order (the generator
// picks one by index), and the feature box, lo and hi per feature of measure() for that kind
// (11 for the kick, 17 for the others). The empty style has kind -1, no seeds and an empty box.
struct Style
{
    int kind = -1;
    std::vector<Seed> seeds;
    std::vector<double> lo;
    std::vector<double> hi;
};

// The six factory styles. Each is built on its first call (concurrent first callers wait for the one
// builder), never changes afterwards and lives until the program ends; every call returns the same object.
const Style& style_kick();
const Style& style_snare();
const Style& style_clap();
const Style& style_closedhat();
const Style& style_openhat();
const Style& style_fm();
} // namespace drum
