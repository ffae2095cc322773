// The view warp's source maps: rebuilding a part of a row (what the synthesizer does where
// depth changed) gives exactly what building the whole row gives there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "synthesis/view_warp.h"

namespace kalo::depth {
namespace {

// Shift rows with flat runs, slopes and steps both ways, within +-reach columns.
std::vector<std::int32_t> shiftRow(int kind, int n, int reach) {
    std::vector<std::int32_t> shift(static_cast<std::size_t>(n));
    std::srand(static_cast<unsigned>(kind) + 1);
    int value = 0;
    for (int j = 0; j < n; ++j) {
        switch (kind) {
        case 0:
            value = reach * kSubColumns / 2;
            break;  // flat
        case 1:
            value = (j - n / 2) * reach * kSubColumns / n;
            break;  // slope
        case 2:
            value = (j / 37) % 2 ? reach * 200 : -reach * 200;
            break;  // steps
        default:
            if (std::rand() % 23 == 0) value = (std::rand() % (2 * reach * 200 + 1)) - reach * 200;
            break;
        }
        shift[static_cast<std::size_t>(j)] = value;
    }
    return shift;
}

TEST(ViewWarp, PartOfARowMatchesTheWholeRow) {
    const int n = 400;
    const int reach = 12;
    SourceMapBuilder builder;
    for (int kind = 0; kind < 6; ++kind) {
        const std::vector<std::int32_t> shift = shiftRow(kind, n, reach);
        for (bool left : {true, false}) {
            std::vector<std::int32_t> whole(static_cast<std::size_t>(n));
            builder.build(shift.data(), n, left, whole.data());
            for (int first : {0, 5, 128, 256, 320}) {
                const int count = std::min(80, n - first);
                std::vector<std::int32_t> part(static_cast<std::size_t>(n), -1);
                builder.buildPart(shift.data(), n, first, count, reach, left, part.data());
                for (int k = first; k < first + count; ++k) {
                    ASSERT_EQ(part[static_cast<std::size_t>(k)], whole[static_cast<std::size_t>(k)])
                        << "kind " << kind << (left ? " left" : " right") << " part at " << first << " column " << k;
                }
                if (first > 0) {
                    EXPECT_EQ(part[static_cast<std::size_t>(first) - 1], -1) << "written before the part";
                }
                if (first + count < n) {
                    EXPECT_EQ(part[static_cast<std::size_t>(first + count)], -1) << "written after the part";
                }
            }
        }
    }
}

TEST(ViewWarp, UncoveredBackgroundComesFromTheBackgroundBeyondTheEdgeOnly) {
    // A near square moved by 12 columns; beyond its edge a strip of background 6 columns wide
    // whose first column holds some of the square's colour (a blurred edge), then a second,
    // nearer-than-background object moved by 4. The hole beside the square is twice as wide
    // as the clean strip: it must take the clean strip's columns only, never the square's,
    // the blurred edge column's or the second object's. The left view is the same row
    // mirrored.
    const int n = 240;
    struct Span {
        int first, end;  // source columns, in the right view's row
    };
    const Span square{100, 140};
    const Span clean{141, 146};
    const Span second{146, 170};
    std::vector<std::int32_t> right(static_cast<std::size_t>(n), 0);
    for (int j = square.first; j < square.end; ++j) right[static_cast<std::size_t>(j)] = -12 * kSubColumns;
    for (int j = second.first; j < second.end; ++j) right[static_cast<std::size_t>(j)] = -4 * kSubColumns;
    const int holeFirst = square.end - 12;  // where the square ends in the right view
    const int holeEnd = clean.first;        // the blurred column's place is filled too
    for (bool leftView : {false, true}) {
        SCOPED_TRACE(leftView ? "left view" : "right view");
        // The left view's row is the right view's mirrored: column j there is n - 1 - j here.
        std::vector<std::int32_t> shift(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j)
            shift[static_cast<std::size_t>(j)] =
                leftView ? -right[static_cast<std::size_t>(n - 1 - j)] : right[static_cast<std::size_t>(j)];
        std::vector<std::int32_t> map(static_cast<std::size_t>(n));
        SourceMapBuilder().build(shift.data(), n, leftView, map.data());
        const auto mirrored = [&](int column) { return leftView ? n - 1 - column : column; };
        for (int k = holeFirst; k < holeEnd; ++k) {
            const std::int32_t p = map[static_cast<std::size_t>(mirrored(k))];
            // The columns the sampler blends: the one at p and, when p is between, the next.
            const int low = mirrored(leftView ? (p + kSubColumns - 1) >> 8 : p >> 8);
            const int high = mirrored(leftView ? p >> 8 : (p + kSubColumns - 1) >> 8);
            EXPECT_GE(std::min(low, high), clean.first) << "view column " << k;
            EXPECT_LT(std::max(low, high), clean.end) << "view column " << k;
        }
        // The first fill mirrors the hole from the column beside it: the blurred edge and
        // the second object show in the hole (what the fill above avoids).
        std::vector<std::int32_t> mirror(static_cast<std::size_t>(n));
        SourceMapBuilder(GapFill::Mirror).build(shift.data(), n, leftView, mirror.data());
        int outsideTheStrip = 0;
        for (int k = holeFirst; k < holeEnd; ++k) {
            const int column = mirrored(mirror[static_cast<std::size_t>(mirrored(k))] >> 8);
            outsideTheStrip += column < clean.first || column >= clean.end;
        }
        EXPECT_GT(outsideTheStrip, 0);
    }
}

TEST(ViewWarp, NoHoleReadsTheNearObject) {
    // A near square over flat-shift background, moved by holes from under two columns to
    // many: whatever fills the uncovered strip beside it reads background only (a read of
    // the square there would stretch its edge into the hole).
    const int n = 240;
    const int squareFirst = 100;
    const int squareEnd = 140;
    for (const std::int32_t move : {7 * kSubColumns / 4, 3 * kSubColumns, 12 * kSubColumns}) {
        for (bool leftView : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (leftView ? "left" : "right") << " view, moved " << move / 256.0);
            std::vector<std::int32_t> shift(static_cast<std::size_t>(n), 0);
            for (int j = squareFirst; j < squareEnd; ++j) shift[static_cast<std::size_t>(j)] = leftView ? move : -move;
            for (GapFill fill : {GapFill::Mirror, GapFill::BeyondTheEdge}) {
                std::vector<std::int32_t> map(static_cast<std::size_t>(n));
                SourceMapBuilder(fill).build(shift.data(), n, leftView, map.data());
                // The uncovered strip: before the moved square in the left view, after it in the right.
                const int holeFirst = leftView ? squareFirst + 1 : (squareEnd * kSubColumns - move) / kSubColumns + 1;
                const int holeEnd = leftView ? (squareFirst * kSubColumns + move) / kSubColumns : squareEnd;
                for (int k = holeFirst; k < holeEnd; ++k) {
                    const std::int32_t p = map[static_cast<std::size_t>(k)];
                    const int low = p >> 8;
                    const int high = (p + kSubColumns - 1) >> 8;
                    EXPECT_TRUE(high < squareFirst || low >= squareEnd)
                        << (fill == GapFill::Mirror ? "first fill" : "today's fill") << ", view column " << k
                        << " reads " << p / 256.0;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kalo::depth
