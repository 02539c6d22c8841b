#pragma once

namespace kelvotest
{
// Switches the process's C and C++ locales to one that writes numbers with a decimal comma for as long
// as the object lives, as a host may do. Uses an installed locale, or compiles one into the sandbox
// when none is installed; active() is false when neither works on this machine.
class ScopedDecimalCommaLocale
{
public:
    ScopedDecimalCommaLocale();
    ~ScopedDecimalCommaLocale();
    ScopedDecimalCommaLocale (const ScopedDecimalCommaLocale&) = delete;
    ScopedDecimalCommaLocale& operator= (const ScopedDecimalCommaLocale&) = delete;

    bool active() const { return switched; }

private:
    bool switched = false;
};
} // namespace kelvotest
