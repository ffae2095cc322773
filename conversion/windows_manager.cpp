/*
 * Holds the job record that the screens edit, and checks it. update copies a snapshot in only when
 * it passes isValidJobSnapshot, and snapshot copies the same nine fields out. Each job therefore
 * starts from a copy that is not affected by later edits.
 */
#include "conversion/windows_manager.h"

#include <cstddef>

#include "config/option_tables.h"
#include "config/output_layouts.h"
#include "config/process_order.h"

namespace {

template <typename Table>
bool within(int index, const Table& table, int lowest = 0) {
    // Accepts indices from lowest up to the table's size. With lowest -1, the value -1 passes
    // although it names no row.
    return index >= lowest && (index < 0 || static_cast<std::size_t>(index) < table.size());
}

}  // namespace

bool isValidJobSnapshot(const JobSnapshot& snapshot) {
    // Only the input must be set; an empty output passes.
    return !snapshot.input.empty() && within(snapshot.modeIndex, modeKeys) &&
           within(snapshot.resolutionIndex, resolutionTable) && within(snapshot.bitrateIndex, bitrateTable) &&
           within(snapshot.depthLevelIndex, depthLevelTable) && within(snapshot.filterIndex, filterTable, -1) &&
           isOutputLayout(snapshot.layoutIndex) && snapshot.subtitleStream >= -1;
}

bool WindowsManager::update(const JobSnapshot& snapshot) {
    // All or nothing: a rejected snapshot leaves every field as it was.
    if (!isValidJobSnapshot(snapshot)) return false;
    input = snapshot.input;
    output = snapshot.output;
    modeIndex = snapshot.modeIndex;
    resolutionIndex = snapshot.resolutionIndex;
    bitrateIndex = snapshot.bitrateIndex;
    filterIndex = snapshot.filterIndex;
    depthLevelIndex = snapshot.depthLevelIndex;
    layoutIndex = snapshot.layoutIndex;
    subtitleStream = snapshot.subtitleStream;
    return true;
}

JobSnapshot WindowsManager::snapshot() const {
    JobSnapshot copy;
    copy.input = input;
    copy.output = output;
    copy.modeIndex = modeIndex;
    copy.resolutionIndex = resolutionIndex;
    copy.bitrateIndex = bitrateIndex;
    copy.filterIndex = filterIndex;
    copy.depthLevelIndex = depthLevelIndex;
    copy.layoutIndex = layoutIndex;
    copy.subtitleStream = subtitleStream;
    return copy;
}

std::shared_ptr<WindowsManager> windowsManager KALO_PROCESS_OBJECT(KALO_RANK_JOB_RECORD) =
    std::shared_ptr<WindowsManager>(new WindowsManager());
