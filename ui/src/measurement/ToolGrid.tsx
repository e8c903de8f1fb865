// The manual tool buttons: label and hint, the current one marked active.
import { useLocale } from "../i18n/LocaleProvider";
import { manualTools, type ManualTool } from "./manualRules";
import { Label } from "../kit/Label";
import { focusName } from "../gateway/focusReturn";
import { manualControlNames } from "./manualFocus";

export function ToolGrid({ tool, busy, onSelect }: { tool: ManualTool; busy: boolean; onSelect: (tool: ManualTool) => void }) {
  const { t } = useLocale();
  return (
    <div className="measurement-tool-grid">
      {manualTools.map((info) => (
        <button
          key={info.id}
          type="button"
          className={info.id === tool ? "is-active" : undefined}
          {...(info.id === tool ? focusName(manualControlNames.activeTool) : {})}
          aria-label={t("{tool} tool", { tool: t(info.name) })}
          aria-pressed={info.id === tool}
          disabled={busy}
          onClick={() => onSelect(info.id)}
        >
          <strong>
            <Label text={t(info.label)} />
          </strong>
          <small>
            <Label text={t(info.hint)} />
          </small>
        </button>
      ))}
    </div>
  );
}
