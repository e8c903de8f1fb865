// The status board under the stage on the camera, recipe, project and run tabs.
import { useLocale } from "../i18n/LocaleProvider";
import type { DeferredMessage } from "../i18n/messages";

export function contextDashboardId(title: string): string {
  return `context-dashboard-${title.toLowerCase().replace(/[^a-z0-9]+/g, "-")}`;
}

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
  metrics: { label: string; value: string }[];
}) {
  const { t, show } = useLocale();
  const id = contextDashboardId(title);
  return (
    <section className={`inspection-dashboard context-dashboard ${state}`} aria-labelledby={id}>
      <div className="dashboard-primary">
        <h2 id={id}>{t(title)}</h2>
        <strong className="dashboard-value">{t(resultLabel)}</strong>
        <p className="dashboard-message">{show(message)}</p>
      </div>
      <div className="dashboard-metrics">
        <p className="dashboard-tag">{t("WORKSPACE STATUS")}</p>
        <dl>
          {metrics.slice(0, 4).map((m) => (
            <div key={m.label}>
              <dt>{t(m.label)}</dt>
              <dd>{m.value}</dd>
            </div>
          ))}
        </dl>
      </div>
    </section>
  );
}
