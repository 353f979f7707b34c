#pragma once

#include <cstdint>

// Sets the x87 unit's precision control to a 53-bit significand for the life of the object, as
// Windows starts a new thread; restores the setting afterwards. Does nothing off x86.
class DoublePrecisionThread
{
public:
    DoublePrecisionThread()
    {
#if defined(__i386__) || defined(__x86_64__)
        asm volatile("fnstcw %0" : "=m"(m_saved) : : "memory");
        const std::uint16_t lowered = std::uint16_t((m_saved & ~0x0300u) | 0x0200u);
        asm volatile("fldcw %0" : : "m"(lowered) : "memory");
#endif
    }
    ~DoublePrecisionThread()
    {
#if defined(__i386__) || defined(__x86_64__)
        asm volatile("fldcw %0" : : "m"(m_saved) : "memory");
#endif
    }
    DoublePrecisionThread(const DoublePrecisionThread &) = delete;
    DoublePrecisionThread &operator=(const DoublePrecisionThread &) = delete;

    // The precision control bits as they are now: 3 for 64 bits, 2 for 53.
    static unsigned precisionControl()
    {
        std::uint16_t word = 0x0300;
#if defined(__i386__) || defined(__x86_64__)
        asm volatile("fnstcw %0" : "=m"(word) : : "memory");
#endif
        return (word >> 8) & 3u;
    }

private:
    std::uint16_t m_saved = 0;
};
