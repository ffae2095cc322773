// Where a continued job's depth warms up from: the start of the shot its kept pieces end in,
// as the journal records it for each piece, within bounds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "converter/pipeline/resume_plan.h"
#include "converter/pipeline/shot_starts.h"
#include "converter/pipeline/work_journal.h"

namespace kalo::converter {
namespace {

// kSecond is one second in AV_TIME_BASE units; with the journal's 1/1000000 time base below, a pts
// value reads directly as microseconds.
constexpr std::int64_t kSecond = AV_TIME_BASE;

// Builds a journal with one kept piece whose endPts is the continue point, so warmUpStartUs works
// from this piece's end and recorded shot start.
WorkJournal journalEndingAt(std::int64_t endUs, std::optional<std::int64_t> shotStartUs) {
    WorkJournal journal;
    journal.job = {"v", "s", "o", "t"};
    journal.videoTimeBase = AVRational{1, 1000000};
    JournalPiece piece;
    piece.index = 1;
    piece.file = "piece-00001.kpiece";
    piece.firstPts = 0;
    piece.endPts = endUs;
    piece.pictures = 25;
    piece.seal = PieceSeal{100, 0x1234};
    piece.shotStartUs = shotStartUs;
    journal.pieces.push_back(piece);
    return journal;
}

TEST(WarmUp, StartsWhereTheShotOfTheContinuePointStarts) {
    struct Case {
        const char* name;
        std::int64_t resumeUs;
        std::optional<std::int64_t> shotStartUs;
        std::int64_t expectedUs;
    };
    const std::int64_t slack = ShotStarts::kSlackUs;
    // Worked cases: resuming at 300 s in a shot that began at 260 s warms up from 260 s minus the
    // slack. A shot starting at 0 gives 0, not a negative time. A shot starting 590 s back is
    // capped at kLongestWarmUpUs. Without a recorded start, the warm-up falls back to kWarmUpUs,
    // and at 2 s that clamps to 0.
    const std::vector<Case> cases = {
        {"a shot started 40 s before", 300 * kSecond, 260 * kSecond, 260 * kSecond - slack},
        {"the first shot of the film", 60 * kSecond, 0, 0},
        {"a shot longer than the longest warm-up", 600 * kSecond, 10 * kSecond,
         600 * kSecond - ResumePlan::kLongestWarmUpUs},
        {"a journal that does not say", 60 * kSecond, std::nullopt, 60 * kSecond - ResumePlan::kWarmUpUs},
        {"a journal that does not say, early on", 2 * kSecond, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResumePlan plan;
        plan.journal = journalEndingAt(c.resumeUs, c.shotStartUs);
        EXPECT_EQ(plan.warmUpStartUs(), c.expectedUs);
        // What the journal records is read back as written.
        WorkJournal read;
        std::string reason;
        // The round trip through journalText and parseJournal must keep shotStartUs, an empty one
        // included.
        ASSERT_TRUE(parseJournal(journalText(plan.journal), read, reason)) << reason;
        EXPECT_EQ(read.pieces.back().shotStartUs, c.shotStartUs);
    }
}

TEST(WarmUp, JournalOfTheConverterBeforeShotsIsStillRead) {
    std::string text = journalText(journalEndingAt(10 * kSecond, std::nullopt));
    // Swaps the header line for the version 2 header, which is a journal from before shot starts
    // were recorded. It must still parse, with no shot start.
    text.replace(0, text.find('\n'), "kalo-work-journal 2");
    WorkJournal read;
    std::string reason;
    ASSERT_TRUE(parseJournal(text, read, reason)) << reason;
    EXPECT_FALSE(read.pieces.back().shotStartUs);
    std::string damaged = journalText(journalEndingAt(10 * kSecond, 5 * kSecond));
    // Adds an extra word to the end of the last line, which the parser must refuse.
    damaged.insert(damaged.rfind('\n'), " more");
    EXPECT_FALSE(parseJournal(damaged, read, reason));
}

// A piece asks which shot its last picture belongs to while the synthesis thread may have
// noted cuts of later pictures already.
TEST(WarmUp, ShotStartsAnswerForTheTimeAsked) {
    ShotStarts shots;
    EXPECT_FALSE(shots.latestAtOrBefore(5 * kSecond));
    // 9 s is noted twice, so duplicate cuts must be tolerated.
    for (const std::int64_t at : {0 * kSecond, 4 * kSecond, 9 * kSecond, 9 * kSecond, 12 * kSecond}) shots.note(at);
    EXPECT_EQ(shots.latestAtOrBefore(3 * kSecond), 0);
    EXPECT_EQ(shots.latestAtOrBefore(9 * kSecond), 9 * kSecond);
    EXPECT_EQ(shots.latestAtOrBefore(11 * kSecond), 9 * kSecond);
    // forgetBefore(10 s) still keeps 9 s, the start of the shot holding 10 s. Only 0 s and 4 s go,
    // so a query at 8 s then finds nothing.
    shots.forgetBefore(10 * kSecond);
    EXPECT_EQ(shots.latestAtOrBefore(10 * kSecond), 9 * kSecond) << "the start of the shot asked for is kept";
    EXPECT_FALSE(shots.latestAtOrBefore(8 * kSecond));
    EXPECT_EQ(shots.latestAtOrBefore(20 * kSecond), 12 * kSecond);
}

}  // namespace
}  // namespace kalo::converter
