#pragma once

#include <cstdint>

namespace kelvara {

// Holds the x87 unit at a 64-bit significand, rounding to nearest, for the life of the object, and
// restores the thread's own setting afterwards. Every long double computation of the core needs it
// (the chart, the period fields' reading, the frequencies, the date-time conversion): Windows starts
// new threads at a 53-bit significand, and a loaded DLL may change the setting. Elsewhere than on
// x86 it does nothing (long double is then not the x87 format, which the chart refuses at compile
// time).
//
// The compiler may move register arithmetic across the switch, so a guarded function does its
// extended work in a callee that is not inlined and has effects of its own (it reads or writes
// memory: a callee that is a plain function of its arguments may be called after the switch back),
// or on values it loads from volatile memory after the switch, storing the result to volatile memory
// before the switch back.
class ExtendedPrecision
{
public:
    ExtendedPrecision()
    {
#if defined(__i386__) || defined(__x86_64__)
        asm volatile("fnstcw %0" : "=m"(m_saved) : : "memory");
        // Precision control (bits 8-9) 11: 64-bit significand; rounding control (bits 10-11) 00:
        // nearest, ties to even.
        const std::uint16_t wanted = std::uint16_t((m_saved & ~0x0F00u) | 0x0300u);
        m_changed = wanted != m_saved;
        if (m_changed)
            asm volatile("fldcw %0" : : "m"(wanted) : "memory");
#endif
    }
    ~ExtendedPrecision()
    {
#if defined(__i386__) || defined(__x86_64__)
        if (m_changed)
            asm volatile("fldcw %0" : : "m"(m_saved) : "memory");
#endif
    }
    ExtendedPrecision(const ExtendedPrecision &) = delete;
    ExtendedPrecision &operator=(const ExtendedPrecision &) = delete;

private:
    std::uint16_t m_saved = 0;
    bool m_changed = false;
};

} // namespace kelvara
