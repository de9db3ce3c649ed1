/*
 * Run helpers: a status title when labels are on, and note counts that update the run report.
 */
#include "common/server_run.h"

#include "common/message_id.h"

void SetStatusLabel(ServerRun& run, const std::string& label) {
  if (run.showStatusLabels) run.platform->SetStatusTitle(label);
}

void CountNote(ServerRun& run) {
  ++run.notesPlaced;
  UpdateRunReport(run);
}
