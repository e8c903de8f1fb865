// The status board under the stage on the camera, recipe, project and run tabs.
import type { DeferredMessage } from "../i18n/messages";
import { StatusBoard, type BoardMetric } from "../kit/StatusBoard";

export function ContextDashboard({
  title,
  state,
  resultLabel,
  message,
  metrics,
}: {
  title: string;
  state: string;
  resultLabel: string;
  message: DeferredMessage;
  metrics: readonly BoardMetric[];
}) {
  return (
    <StatusBoard
      className={`inspection-dashboard context-dashboard ${state}`}
      title={title}
      tag="WORKSPACE STATUS"
      resultLabel={resultLabel}
      message={message}
      metrics={metrics}
    />
  );
}
