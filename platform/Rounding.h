// The two roundings the clock's arithmetic uses.
#pragma once

#include <cmath>

// To the nearest whole number, halves to the even neighbour (2.5 → 2, 3.5 → 4).
inline int Round(double x)
{
    return int(std::nearbyint(x)); // the default rounding mode rounds halves to even
}

// Toward zero.
inline int Trunc(double x)
{
    return int(std::trunc(x));
}
