// The tool list: each tool with its kind, its Search ROI size and whether it runs.
import type { AutoMeasurementTool } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { autoKindLabel } from "./autoTools";
import { Label } from "../kit/Label";
import { focusName } from "../gateway/focusReturn";
import { autoControlNames } from "./autoFocus";

export function AutoToolList({
  tools,
  selectedToolId,
  busy,
  onSelect,
}: {
  tools: readonly AutoMeasurementTool[];
  selectedToolId: string | null;
  busy: boolean;
  onSelect: (toolId: string) => void;
}) {
  const { t } = useLocale();
  if (tools.length === 0) return <p className="roi-empty">{t("No automatic tools yet.")}</p>;
  return (
    <ul className="auto-tool-list">
      {tools.map((tool) => (
        <li key={tool.id}>
          <button
            type="button"
            className={tool.id === selectedToolId ? "is-current" : undefined}
            {...(tool.id === selectedToolId ? focusName(autoControlNames.currentTool) : {})}
            disabled={busy}
            onClick={() => onSelect(tool.id)}
          >
            <strong>{tool.name}</strong>
            <small>
              <Label text={`${t(autoKindLabel(tool.toolType))} · ${tool.searchRoi ? `${tool.searchRoi.rect.width} × ${tool.searchRoi.rect.height}` : t("NO SEARCH ROI")}`} />
            </small>
            <span className={tool.enabled ? "auto-tool-state is-enabled" : "auto-tool-state"}>
              <Label text={t(tool.enabled ? "Enabled" : "Disabled")} />
            </span>
          </button>
        </li>
      ))}
    </ul>
  );
}
