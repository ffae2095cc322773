#pragma once
// The finished file made of the pieces: every packet of every piece, in order, into the
// output's muxer (the same one a run without pieces writes through, so the tags, chapters
// and dispositions are the same), without decoding or encoding anything. Each kept track's
// packets go back to its own stream with the time base the journal records; the pieces'
// timestamps are the job's own, so every track and the pictures run on across the joins.
#include <optional>
#include <string>

#include "converter/pipeline/packet_output.h"
#include "converter/pipeline/piece_writer.h"
#include "converter/pipeline/work_journal.h"

namespace kalo::converter {

struct JoinResult {
    bool ok = false;
    std::string error;
    int damagedPiece = 0;  // the journal's piece that could not be read back (1-based); 0: none
};

// Joins `journal`'s pieces in `folder`, then `unfinished` (a stopped job's last stretch).
JoinResult joinPieces(const std::string& folder, const WorkJournal& journal,
                      const std::optional<UnfinishedPiece>& unfinished, PacketOutput& muxer);

}  // namespace kalo::converter
