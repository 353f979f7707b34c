#pragma once

#include <cstdint>

namespace kelvara {

// A colour as 0x00BBGGRR: red in the low byte.
using Color = std::uint32_t;

constexpr Color rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return Color(red) | Color(green) << 8 | Color(blue) << 16;
}
constexpr std::uint8_t redOf(Color c)
{
    return c & 0xFF;
}
constexpr std::uint8_t greenOf(Color c)
{
    return (c >> 8) & 0xFF;
}
constexpr std::uint8_t blueOf(Color c)
{
    return (c >> 16) & 0xFF;
}

namespace colors {
inline constexpr Color Black = 0x000000;
inline constexpr Color White = 0xFFFFFF;
inline constexpr Color Gray = 0x808080;
} // namespace colors

} // namespace kelvara
