// The numbered workflow steps at the top of the inspect, measure and auto measure inspectors, with
// the batch lock notice while a batch holds the setup.
import type { ReactNode } from "react";
import { useLocale } from "../i18n/LocaleProvider";

export interface WorkflowStep {
  id: string;
  label: string;
  statusLabel: string;
  state: string;
}

export function WorkflowStatusSection({
  title,
  extraClass,
  state,
  workflowLabel,
  busy,
  steps,
  batchLock,
}: {
  title: string;
  extraClass?: string;
  state: string;
  workflowLabel: string;
  busy: boolean;
  steps: readonly WorkflowStep[];
  batchLock?: ReactNode;
}) {
  const { t } = useLocale();
  const headingId = `${title.toLowerCase().replace(/[^a-z0-9]+/g, "-")}-heading`;
  const classes = ["inspector-section", "inspection-workflow-section", extraClass].filter(Boolean).join(" ");
  return (
    <section className={classes} aria-labelledby={headingId} aria-busy={busy}>
      <div className="section-heading">
        <h2 id={headingId}>{t(title)}</h2>
        <span className={`inspection-workflow-state ${state}`}>{t(workflowLabel)}</span>
      </div>
      {batchLock}
      <ol className="inspection-workflow-list">
        {steps.map((step, index) => (
          <li key={step.id} className={step.state} aria-label={`${t(step.label)}: ${t(step.statusLabel)}`}>
            <span className="workflow-step-number">{index + 1}</span>
            <span className="workflow-step-title" title={t(step.label)}>
              {t(step.label)}
            </span>
            <span className="workflow-step-state">{t(step.statusLabel)}</span>
          </li>
        ))}
      </ol>
    </section>
  );
}
