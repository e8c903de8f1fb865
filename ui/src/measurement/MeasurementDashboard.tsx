// The measurement board under the stage on the measure and auto measure tabs.
import { StatusBoard } from "../kit/StatusBoard";
import { measurementBoardMetrics, type MeasurementDashboardModel } from "./measurementDashboard";

export function MeasurementDashboard({ model }: { model: MeasurementDashboardModel }) {
  return (
    <StatusBoard
      className={`inspection-dashboard measurement-dashboard ${model.state}`}
      title="MEASUREMENT SUMMARY"
      tag={model.activityLabel}
      resultLabel={model.resultLabel}
      message={model.message}
      metrics={measurementBoardMetrics(model)}
      busy={model.busy}
      live
    />
  );
}
