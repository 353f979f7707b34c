#pragma once

#include <cstdint>
#include <utility>

namespace kelvara {

namespace x87 {

// The x87 unit's control word (precision control in bits 8-9, rounding control in bits 10-11); off
// x86, where long double is not the x87 format (which the chart refuses at compile time), 0x037F,
// the word of a 64-bit significand rounding to nearest, and setting it does nothing.
inline std::uint16_t controlWord()
{
    std::uint16_t word = 0x037F;
#if defined(__i386__) || defined(__x86_64__)
    asm volatile("fnstcw %0" : "=m"(word) : : "memory");
#endif
    return word;
}

inline void setControlWord(std::uint16_t word)
{
#if defined(__i386__) || defined(__x86_64__)
    asm volatile("fldcw %0" : : "m"(word) : "memory");
#else
    (void)word;
#endif
}

} // namespace x87

// Holds the x87 unit at a 64-bit significand, rounding to nearest, for the life of the object, and
// restores the thread's own setting afterwards: Windows starts new threads at a 53-bit significand,
// and a loaded DLL may change the setting. Use it through inExtendedPrecision, which keeps the
// compiler from moving the guarded arithmetic past the switches.
class ExtendedPrecision
{
public:
    ExtendedPrecision()
        : m_saved(x87::controlWord())
    {
        // Precision control 11: 64-bit significand; rounding control 00: nearest, ties to even.
        const auto wanted = std::uint16_t((m_saved & ~0x0F00u) | 0x0300u);
        m_changed = wanted != m_saved;
        if (m_changed)
            x87::setControlWord(wanted);
    }
    ~ExtendedPrecision()
    {
        if (m_changed)
            x87::setControlWord(m_saved);
    }
    ExtendedPrecision(const ExtendedPrecision &) = delete;
    ExtendedPrecision &operator=(const ExtendedPrecision &) = delete;

private:
    std::uint16_t m_saved;
    bool m_changed = false;
};

// Runs work(args...) at a 64-bit significand, rounding to nearest, and returns its result: the way
// every long double computation of the core runs (the chart, the period fields' reading, the
// frequencies, the date-time conversion). The call goes through a volatile pointer, so the
// compiler cannot see what it does and keeps all of it between the precision switches. The
// arguments are worked out before the switch and the result is used after it: work takes the plain
// inputs and returns what is kept (a double, an integer, a text) rounded as it must be.
template <typename Result, typename... Parameters, typename... Arguments>
Result inExtendedPrecision(Result (*work)(Parameters...), Arguments &&...arguments)
{
    const ExtendedPrecision precision;
    Result (*const volatile call)(Parameters...) = work;
    return call(std::forward<Arguments>(arguments)...);
}

} // namespace kelvara
