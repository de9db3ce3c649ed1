#include "common/server_run.h"

void SetStatusLabel(ServerRun& run, const std::string& label) {
  if (run.showStatusLabels) run.platform->SetStatusTitle(label);
}
