// The tools: adding one with its Search ROI, selecting, redrawing its Search ROI, and deleting.
// Each changes the panel at once; a control it removes or disables hands the focus on to the one
// that takes its place.
import { settleFocus } from "../gateway/focusReturn";
import type { AutoMeasurementTool, Roi } from "../gateway/records";
import { deferred } from "../i18n/messages";
import { selectedTool } from "./autoState";
import { attachSearchRoi, autoKindLabel, createAutoTool } from "./autoTools";
import type { AutoContext } from "./autoContext";
import { autoControl } from "./autoFocus";

// The add buttons are disabled while a tool waits: its Cancel takes the focus.
export function startAdd(ctx: AutoContext, kind: string) {
  settleFocus(autoControl.cancelPending);
  ctx.dispatch({ type: "addStarted", kind });
  ctx.say(deferred("{tool} selected. Drag its Search ROI on the image to create the tool.", { tool: deferred(autoKindLabel(kind), {}) }));
}

export function cancelAdd(ctx: AutoContext) {
  settleFocus(autoControl.firstAdd);
  ctx.dispatch({ type: "addCancelled" });
  ctx.say("New automatic tool cancelled.");
}

// A dragged or typed rectangle: it creates the pending tool, replaces the redrawn Search ROI,
// or tells the operator what to choose first.
export function applySearchRoiRect(ctx: AutoContext, rect: Roi) {
  const s = ctx.state();
  const size = { width: rect.width, height: rect.height };
  if (s.pendingKind !== null) {
    const tool = attachSearchRoi(createAutoTool(s.pendingKind, s.tools), rect, ctx.port.now());
    ctx.dispatch({ type: "toolCreated", tool });
    ctx.say(deferred("{name} created with a {width} × {height} px Search ROI.", { name: tool.name, ...size }));
    return;
  }
  if (s.redrawingToolId !== null) {
    const tool = s.tools.find((t) => t.id === s.redrawingToolId);
    if (!tool) {
      ctx.dispatch({ type: "redrawEnded" });
      ctx.say("The tool to redraw no longer exists.");
      return;
    }
    ctx.dispatch({ type: "toolChanged", tool: attachSearchRoi(tool, rect, ctx.port.now()) });
    ctx.say(deferred("{name} Search ROI redrawn to {width} × {height} px.", { name: tool.name, ...size }));
    return;
  }
  const selected = selectedTool(s);
  if (!selected) {
    ctx.say("Choose a tool type, then draw its Search ROI.");
    return;
  }
  ctx.say(
    deferred("Select “{action}” before drawing on the image.", {
      action: deferred(selected.searchRoi ? "Redraw Search ROI" : "Draw Search ROI", {}),
    }),
  );
}

// The typed rectangle of the coordinate editor, which goes with the pending tool or the redraw:
// the created tool's entry in the list, or the redrawn tool's Redraw button, takes the focus.
export function applySearchRoiCoordinates(ctx: AutoContext, rect: Roi) {
  settleFocus(ctx.state().pendingKind !== null ? autoControl.currentTool : autoControl.redraw);
  applySearchRoiRect(ctx, rect);
}

export function selectTool(ctx: AutoContext, toolId: string) {
  ctx.dispatch({ type: "toolSelected", toolId });
}

export function beginRedraw(ctx: AutoContext) {
  const tool = selectedTool(ctx.state());
  if (!tool) return;
  ctx.dispatch({ type: "redrawStarted" });
  ctx.say(deferred("Redraw {name}: drag the replacement Search ROI on the image.", { name: tool.name }));
}

export function cancelRedraw(ctx: AutoContext) {
  ctx.dispatch({ type: "redrawEnded" });
  ctx.say("Search ROI redraw cancelled.");
}

// The editor stays for the tool selected next; with none left, the first add button takes the focus.
export function deleteTool(ctx: AutoContext) {
  if (!selectedTool(ctx.state())) return;
  settleFocus(ctx.state().tools.length > 1 ? undefined : autoControl.firstAdd);
  ctx.dispatch({ type: "toolDeleted" });
  ctx.say("Automatic measurement tool removed.");
}

export function deleteAllTools(ctx: AutoContext) {
  settleFocus(autoControl.firstAdd);
  ctx.dispatch({ type: "allToolsDeleted" });
  ctx.say("All automatic tools and Search ROIs deleted.");
}

// A loaded recipe brings its tools and selection; a new recipe empties them.
export function replaceTools(ctx: AutoContext, tools: AutoMeasurementTool[], selectedToolId: string | null) {
  ctx.dispatch({ type: "toolsReplaced", tools, selectedToolId });
}
