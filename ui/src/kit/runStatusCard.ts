// The latest workflow result's card, as the context dashboard shows it beside the document tabs.
import type { WorkflowRunResult } from "../gateway/libraryRecords";
import { statusKey } from "../i18n/messages";

export function runStatusCard(result: WorkflowRunResult | null, stale: boolean, recovered: boolean) {
  if (!result) return { state: "ready", label: "READY", message: "Run a saved Recipe and review its latest result here." };
  if (stale) return { state: "warning", label: "STALE", message: "Setup changed after the latest Workflow run." };
  if (recovered) return { state: "warning", label: "RECOVERED", message: "Previous Workflow result recovered; no new inspection ran." };
  const status = result.overallStatus;
  const state = status === "passed" ? "ok" : status === "failed" || status === "error" ? "failed" : "warning";
  return { state, label: statusKey(status), message: result.errorMessage || "Run a saved Recipe and review its latest result here." };
}
