// The notice that setup is locked while a batch runs, with the way to the run tab to end it.
import { focusWhenReady } from "../gateway/focusReturn";
import { useLocale } from "../i18n/LocaleProvider";
import { Label } from "./Label";
import { stationControl } from "./stationControls";

export function ActiveBatchLock({ recipeName, batchId, onGoToRun }: { recipeName: string | null; batchId: string; onGoToRun?: () => void }) {
  const { t } = useLocale();
  return (
    <div className="active-batch-lock" role="status" aria-live="polite">
      <strong>{t("ACTIVE BATCH LOCK")}</strong>
      <p>{t("Recipe '{name}' is locked by the active Batch. End the Batch in Run before changing setup.", { name: recipeName || batchId })}</p>
      {onGoToRun ? (
        <button
          type="button"
          className="batch-end-button"
          onClick={() => {
            // The button leaves the page with its tab: the focus goes on to what it named.
            focusWhenReady(stationControl.endBatch);
            onGoToRun();
          }}
        >
          <Label text={t("Go to Run · End batch")} />
        </button>
      ) : null}
    </div>
  );
}
