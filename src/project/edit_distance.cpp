// The edit distance of two names, along the diagonals of the table that a
// few edits can reach.
#include "edit_distance.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Row = std::ptrdiff_t;

// No row: far enough below zero that adding an edit or two stays below.
constexpr Row no_row = std::numeric_limits<Row>::min() / 4;

// The row past `row` on diagonal `diagonal` (the cells (i, i + diagonal))
// as far as the bytes of `a` and `b` agree, eight at a time where they can.
Row slide(std::string_view a, std::string_view b, Row row, Row diagonal, std::size_t& steps) {
    auto i = static_cast<std::size_t>(row);
    auto j = static_cast<std::size_t>(row + diagonal);
    while (i + 8 <= a.size() && j + 8 <= b.size()) {
        std::uint64_t eight_a = 0;
        std::uint64_t eight_b = 0;
        std::memcpy(&eight_a, a.data() + i, 8);
        std::memcpy(&eight_b, b.data() + j, 8);
        if (eight_a != eight_b) {
            break;
        }
        i += 8;
        j += 8;
        steps += 8;
    }
    while (i < a.size() && j < b.size()) {
        ++steps;
        if (a[i] != b[j]) {
            break;
        }
        ++i;
        ++j;
    }
    return static_cast<Row>(i);
}

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t bound,
                          std::size_t* steps) {
    const std::size_t too_far = bound + 1;
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > bound) {
        return too_far;
    }
    const auto rows = static_cast<Row>(a.size());
    const auto columns = static_cast<Row>(b.size());
    const auto reach = static_cast<Row>(bound);
    // reached[d + reach + 1]: the furthest row of diagonal d whose cell the
    // edits so far reach, or no_row; one slot more at either end stays
    // no_row. The edits of a cell never fall along its diagonal, so the
    // furthest cell of each diagonal is all a next edit needs.
    std::vector<Row> reached(2 * bound + 3, no_row);
    std::vector<Row> next(2 * bound + 3, no_row);
    std::size_t worked_out = 0;
    std::size_t distance = too_far;
    reached[static_cast<std::size_t>(reach + 1)] = slide(a, b, 0, 0, worked_out);
    const auto end_at = static_cast<std::size_t>(columns - rows + reach + 1);
    for (std::size_t edits = 0; edits <= bound; ++edits) {
        if (edits > 0) {
            const auto width = static_cast<Row>(edits);
            for (Row diagonal = -width; diagonal <= width; ++diagonal) {
                const auto at = static_cast<std::size_t>(diagonal + reach + 1);
                ++worked_out;
                const Row here = reached[at];
                // A substitution, an insertion from the diagonal below, a
                // deletion from the one above.
                Row row = std::max({here + 1, reached[at - 1], reached[at + 1] + 1});
                // A swap of the two bytes past the furthest cell.
                if (here >= 0 && here + 1 < rows && here + diagonal + 1 < columns &&
                    a[static_cast<std::size_t>(here)] ==
                        b[static_cast<std::size_t>(here + diagonal + 1)] &&
                    a[static_cast<std::size_t>(here + 1)] ==
                        b[static_cast<std::size_t>(here + diagonal)]) {
                    row = std::max(row, here + 2);
                }
                // The end of the diagonal: the edits that reached past it
                // reach its last cell too. A diagonal of no cells has none.
                const Row first = std::max<Row>(0, -diagonal);
                const Row last = std::min(rows, columns - diagonal);
                next[at] = row < first || last < first
                               ? no_row
                               : slide(a, b, std::min(row, last), diagonal, worked_out);
            }
            std::swap(reached, next);
        }
        if (reached[end_at] == rows) {
            distance = edits;
            break;
        }
    }
    if (steps != nullptr) {
        *steps += worked_out;
    }
    return distance;
}
