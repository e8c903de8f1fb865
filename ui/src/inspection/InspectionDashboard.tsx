// The inspection board under the stage on the inspect tab.
import { StatusBoard } from "../kit/StatusBoard";
import type { InspectionDashboardModel } from "./inspectionDashboard";

export function InspectionDashboard({ model }: { model: InspectionDashboardModel }) {
  return (
    <StatusBoard
      className={`inspection-dashboard ${model.state}`}
      title="INSPECTION RESULT"
      tag={model.activityLabel}
      resultLabel={model.resultLabel}
      message={model.message}
      metrics={model.metrics}
      busy={model.busy}
      live
    />
  );
}
