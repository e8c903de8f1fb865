// The result board under the stage: a title, a tag line, the big result label, a message and up to
// four metrics. The camera, inspection and measurement boards differ only in what they feed it.
import { useLocale } from "../i18n/LocaleProvider";
import type { DeferredMessage } from "../i18n/messages";
import { fitFixedLine } from "./fitText";

export interface BoardMetric {
  label: string;
  value: DeferredMessage;
}

export function boardHeadingId(title: string): string {
  return `context-dashboard-${title.toLowerCase().replace(/[^a-z0-9]+/g, "-")}`;
}

export function StatusBoard({
  className,
  title,
  tag,
  resultLabel,
  message,
  metrics,
  busy,
  live,
}: {
  className: string;
  title: string;
  tag: string;
  resultLabel: DeferredMessage;
  message: DeferredMessage;
  metrics: readonly BoardMetric[];
  busy?: boolean;
  live?: boolean;
}) {
  const { t, show, locale } = useLocale();
  const id = boardHeadingId(title);
  return (
    <section className={className} aria-labelledby={id} aria-live={live ? "polite" : undefined} aria-busy={busy}>
      <div className="dashboard-primary">
        <h2 id={id} title={t(title)}>
          {t(title)}
        </h2>
        <strong className="dashboard-value" title={show(resultLabel)} ref={fitFixedLine}>
          {show(resultLabel)}
        </strong>
        <p className="dashboard-message" title={show(message)}>
          {show(message)}
        </p>
      </div>
      <div className="dashboard-metrics">
        <p className="dashboard-tag">{t(tag)}</p>
        <dl>
          {metrics.slice(0, 4).map((m) => (
            <div key={m.label}>
              <dt title={t(m.label).toLocaleUpperCase(locale)}>{t(m.label)}</dt>
              <dd title={show(m.value)}>{show(m.value)}</dd>
            </div>
          ))}
        </dl>
      </div>
    </section>
  );
}
