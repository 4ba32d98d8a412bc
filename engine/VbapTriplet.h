#pragma once

#include <array>
#include <cstddef>

// Three speakers (indexes i < j < k of a layout) and the row-major 3 by 3 matrix that turns a
// direction vector p into the gains (g_i, g_j, g_k) with g_i l_i + g_j l_j + g_k l_k = p.
struct VbapTriplet
{
    std::array<int, 3> speakers {};
    std::array<float, 9> inverseMatrix {};
};
