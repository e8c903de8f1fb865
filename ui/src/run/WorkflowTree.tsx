// The recipe's workflow as a tree of steps, each with its state.
import type { WorkflowOverviewNode } from "../gateway/libraryRecords";
import { useLocale } from "../i18n/LocaleProvider";
import { statusKey } from "../i18n/messages";
import { nodeTooltip, workflowTreeRows } from "./runRules";

export function WorkflowTree({ roots }: { roots: WorkflowOverviewNode[] }) {
  const { t } = useLocale();
  return (
    <div className="workflow-tree">
      <p className="field-label">
        {t("WORKFLOW TREE")} · {roots.length}
      </p>
      {roots.length === 0 ? <p className="hint">{t("No workflow tree available.")}</p> : null}
      {roots.length > 0 ? (
        <ul className="workflow-tree-list">
          {workflowTreeRows(roots).map(({ node, depth }) => (
            <li
              key={node.nodeId}
              className={`workflow-tree-node ${node.status}`}
              style={{ paddingLeft: depth * 10 }}
              title={nodeTooltip(node, (text) => t(text))}
            >
              <span className="workflow-tree-dot" aria-hidden="true" />
              <span className="workflow-tree-text">
                <strong>{t(node.title)}</strong>
                {node.message ? <span>{t(node.message)}</span> : null}
              </span>
              <span className="workflow-tree-status">{t(statusKey(node.status))}</span>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
