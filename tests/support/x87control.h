#pragma once

#include "base/extendedprecision.h"

#include <cstdint>

// Sets the x87 unit's precision control to a 53-bit significand for the life of the object, as
// Windows starts a new thread; restores the setting afterwards. Does nothing off x86.
class DoublePrecisionThread
{
public:
    DoublePrecisionThread()
        : m_saved(kelvara::x87::controlWord())
    {
        kelvara::x87::setControlWord(std::uint16_t((m_saved & ~0x0300u) | 0x0200u));
    }
    ~DoublePrecisionThread() { kelvara::x87::setControlWord(m_saved); }
    DoublePrecisionThread(const DoublePrecisionThread &) = delete;
    DoublePrecisionThread &operator=(const DoublePrecisionThread &) = delete;

    // The precision control bits as they are now: 3 for 64 bits, 2 for 53.
    static unsigned precisionControl() { return (kelvara::x87::controlWord() >> 8) & 3u; }

private:
    std::uint16_t m_saved;
};
