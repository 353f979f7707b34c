#pragma once

#include <QString>

// Whether a piece of text that a boundary query answered over [start, end) is no piece at all
// (empty, over [-1, -1)) or the text's own characters from start to end.
inline bool pieceLiesOnItsOffsets(const QString &piece, int start, int end, const QString &whole)
{
    if (start == -1 && end == -1)
        return piece.isEmpty();
    return 0 <= start && start <= end && end <= whole.size() && piece == whole.mid(start, end - start);
}
