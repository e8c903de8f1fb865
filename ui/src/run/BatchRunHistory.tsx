// The runs of one batch, newest first; each opens that run's output folder.
import type { BatchRunItem } from "../gateway/libraryRecords";
import { useLocale } from "../i18n/LocaleProvider";
import { statusKey, statusWord } from "../i18n/messages";
import { batchRunItemSummary } from "./runRules";
import { Label } from "../kit/Label";

export function BatchRunHistory({ items, itemClass, onOpen }: { items: readonly BatchRunItem[]; itemClass?: string; onOpen: (runId: string) => void }) {
  const { t, show, locale } = useLocale();
  return (
    <div className="batch-run-history">
      {[...items].reverse().map((item) => {
        const summary = batchRunItemSummary(item, (status) => statusWord(locale, status)).map(show).join(" · ");
        const started = `${new Date(item.startedAtMs).toLocaleDateString(locale)} · ${t(statusKey(item.workflowStatus))}`;
        return (
          <button
            key={item.runId}
            type="button"
            className={["run-entry", item.workflowStatus, itemClass].filter(Boolean).join(" ")}
            title={`${started}\n${summary}`}
            onClick={() => onOpen(item.runId)}
          >
            <strong title={started}>
              <Label text={started} />
            </strong>
            <span className="long-text">{summary}</span>
            <span className="run-entry-open">
              <Label text={t("OPEN")} />
            </span>
          </button>
        );
      })}
    </div>
  );
}
