// What the auto measure tab does: tools with exactly one Search ROI each, runs of one or all
// tools, edge preview, repeatability and export. An answer that arrives after the workspace
// changed is dropped; a failure keeps the result, preview and receipt shown before it.
import type {
  AutoMeasurementExportFormat,
  AutoMeasurementTolerance,
  AutoMeasurementTool,
  CalibrationInfo,
  Roi,
} from "../gateway/records";
import { mapCommandError } from "../i18n/commandErrors";
import { deferred, type DeferredMessage } from "../i18n/messages";
import { currentFrameReady } from "../kit/counters";
import type { PanelStore } from "../kit/panelStore";
import { autoExportRecipeName, noteWorkspace, whileBusy, type ShellPort } from "../kit/shellPort";
import { mergeAutoMeasurementResults, repeatabilityRangeText } from "./autoResults";
import { selectedTool, type AutoAction, type AutoState } from "./autoState";
import {
  attachSearchRoi,
  autoKindLabel,
  changeDirection,
  changeEvaluationMode,
  changeKind,
  changePolarity,
  changeTolerance,
  changeToleranceUnit,
  createAutoTool,
  newRunId,
  renameTool,
  setEdgeNumber,
  type EdgeNumberKey,
  type ToleranceSlot,
} from "./autoTools";
import { translateAutoMeasurementMessage } from "../kit/translateAutoMeasurementMessage";

export type AutoStore = PanelStore<AutoState, AutoAction>;

export interface AutoLinks {
  // The shared calibration of manual measurement, sent with every run.
  calibration: () => CalibrationInfo | null;
}

export function createAutoActions(port: ShellPort, store: AutoStore, links: AutoLinks) {
  const state = store.getState;
  const dispatch = store.dispatch;
  const say = (message: DeferredMessage) => dispatch({ type: "messageShown", message });
  const fail = (error: unknown) => {
    const text = mapCommandError(error);
    port.setGlobalError(text);
    say(text);
  };
  // The frame checks every command makes: a frame since the source changed, and a live one.
  const frameMissing = (noFrame: string, noLiveFrame: string): boolean => {
    if (port.counters.frameCount === 0) {
      say(noFrame);
      return true;
    }
    if (!currentFrameReady(port.counters)) {
      say(noLiveFrame);
      return true;
    }
    return false;
  };
  const setBusy = (busy: boolean) => dispatch({ type: "busyChanged", busy });
  const runBusy = (progress: DeferredMessage, work: (stillCurrent: () => boolean) => Promise<void>) =>
    whileBusy(setBusy, port, async () => {
      say(progress);
      const stillCurrent = noteWorkspace(port);
      try {
        await work(stillCurrent);
      } catch (error) {
        if (stillCurrent()) fail(error);
      }
    });
  const edit = (change: (tool: AutoMeasurementTool) => AutoMeasurementTool) => {
    const tool = selectedTool(state());
    if (tool) dispatch({ type: "toolChanged", tool: change(tool) });
  };

  return {
    startAdd(kind: string) {
      dispatch({ type: "addStarted", kind });
      say(deferred("{tool} selected. Drag its Search ROI on the image to create the tool.", { tool: deferred(autoKindLabel(kind), {}) }));
    },
    cancelAdd() {
      dispatch({ type: "addCancelled" });
      say("New automatic tool cancelled.");
    },

    // A dragged or typed rectangle: it creates the pending tool, replaces the redrawn Search ROI,
    // or tells the operator what to choose first.
    applySearchRoiRect(rect: Roi) {
      const s = state();
      const size = { width: rect.width, height: rect.height };
      if (s.pendingKind !== null) {
        const tool = attachSearchRoi(createAutoTool(s.pendingKind, s.tools), rect, port.now());
        dispatch({ type: "toolCreated", tool });
        say(deferred("{name} created with a {width} × {height} px Search ROI.", { name: tool.name, ...size }));
        return;
      }
      if (s.redrawingToolId !== null) {
        const tool = s.tools.find((t) => t.id === s.redrawingToolId);
        if (!tool) {
          dispatch({ type: "redrawEnded" });
          say("The tool to redraw no longer exists.");
          return;
        }
        dispatch({ type: "toolChanged", tool: attachSearchRoi(tool, rect, port.now()) });
        say(deferred("{name} Search ROI redrawn to {width} × {height} px.", { name: tool.name, ...size }));
        return;
      }
      const selected = selectedTool(s);
      if (!selected) {
        say("Choose a tool type, then draw its Search ROI.");
        return;
      }
      say(
        deferred("Select “{action}” before drawing on the image.", {
          action: deferred(selected.searchRoi ? "Redraw Search ROI" : "Draw Search ROI", {}),
        }),
      );
    },

    selectTool(toolId: string) {
      dispatch({ type: "toolSelected", toolId });
    },
    beginRedraw() {
      const tool = selectedTool(state());
      if (!tool) return;
      dispatch({ type: "redrawStarted" });
      say(deferred("Redraw {name}: drag the replacement Search ROI on the image.", { name: tool.name }));
    },
    cancelRedraw() {
      dispatch({ type: "redrawEnded" });
      say("Search ROI redraw cancelled.");
    },

    rename: (name: string) => edit((t) => renameTool(t, name)),
    changeKind: (kind: string) => edit((t) => changeKind(t, kind)),
    setEnabled: (enabled: boolean) => edit((t) => ({ ...t, enabled })),
    changeDirection: (direction: string) => edit((t) => changeDirection(t, direction)),
    changePolarity: (polarity: string) => edit((t) => changePolarity(t, polarity)),
    setEdgeNumber: (key: EdgeNumberKey, value: number) => edit((t) => setEdgeNumber(t, key, value)),
    setSmoothing: (enabled: boolean) => edit((t) => ({ ...t, edgeSettings: { ...t.edgeSettings, smoothingEnabled: enabled } })),
    changeEvaluationMode: (mode: string) => edit((t) => changeEvaluationMode(t, mode)),
    changeTolerance: (slot: ToleranceSlot, changes: Partial<AutoMeasurementTolerance>) => edit((t) => changeTolerance(t, slot, changes)),
    changeToleranceUnit: (slot: ToleranceSlot, unit: string) => edit((t) => changeToleranceUnit(t, slot, unit)),

    deleteTool() {
      if (!selectedTool(state())) return;
      dispatch({ type: "toolDeleted" });
      say("Automatic measurement tool removed.");
    },
    deleteAllTools() {
      dispatch({ type: "allToolsDeleted" });
      say("All automatic tools and Search ROIs deleted.");
    },

    async run(all: boolean) {
      const s = state();
      const selected = selectedTool(s);
      const tools = all ? s.tools.filter((t) => t.enabled) : selected?.enabled ? [selected] : [];
      if (tools.length === 0) {
        say(all ? "Add and enable at least one automatic tool." : "Select an automatic tool first.");
        return;
      }
      if (frameMissing("Wait for a preview frame before running.", "Wait for the resumed live frame before running Auto Measurement.")) return;
      await runBusy(all ? "Running all enabled tools…" : "Running selected tool…", async (stillCurrent) => {
        const answer = await port.gateway.runAutoMeasurement({
          runId: newRunId(),
          createdAtMs: port.now(),
          tools,
          calibration: links.calibration(),
        });
        if (!stillCurrent()) return;
        dispatch({ type: "resultShown", result: all ? answer : mergeAutoMeasurementResults(state().result, answer) });
        say(
          deferred("{measuredCount}/{toolCount} measured · {okCount} OK · {ngCount} NG · {warningCount} warning · {errorCount} error.", {
            measuredCount: answer.measuredCount,
            toolCount: answer.toolCount,
            okCount: answer.okCount,
            ngCount: answer.ngCount,
            warningCount: answer.warningCount,
            errorCount: answer.errorCount,
          }),
        );
      });
    },

    async previewEdges() {
      const tool = selectedTool(state());
      if (!tool?.enabled) {
        say("Select and enable an automatic tool before previewing edges.");
        return;
      }
      if (!tool.searchRoi) {
        say("Draw a Search ROI before previewing edges.");
        return;
      }
      if (frameMissing("Wait for a preview frame before previewing edges.", "Wait for the resumed live frame before previewing edges.")) return;
      await runBusy("Finding edge candidates…", async (stillCurrent) => {
        const preview = await port.gateway.previewAutoMeasurementEdge({ tool });
        if (!stillCurrent()) return;
        dispatch({ type: "edgePreviewShown", preview });
        say(translateAutoMeasurementMessage(preview.message));
      });
    },

    async testRepeatability() {
      const tool = selectedTool(state());
      if (!tool?.enabled) {
        say("Select and enable an automatic tool before testing repeatability.");
        return;
      }
      if (frameMissing("Wait for a preview frame before running.", "Wait for the resumed live frame before testing repeatability.")) return;
      await runBusy("Collecting 3 Repeatability samples…", async (stillCurrent) => {
        const answer = await port.gateway.runAutoMeasurementRepeatability({
          runId: newRunId(),
          createdAtMs: port.now(),
          tool,
          calibration: links.calibration(),
          runsRequested: 3,
        });
        if (!stillCurrent()) return;
        dispatch({
          type: "resultShown",
          result: mergeAutoMeasurementResults(state().result, { ...answer, results: [answer.latestResult] }),
        });
        const summary = answer.summary;
        say(
          deferred("Repeatability {quality} · {valid}/{requested} valid · {range}. {message}", {
            quality: deferred(summary.quality.toUpperCase(), {}),
            valid: summary.validRuns,
            requested: summary.runsRequested,
            range: repeatabilityRangeText(summary),
            message: deferred(summary.message, {}),
          }),
        );
      });
    },

    async exportResult(format: AutoMeasurementExportFormat) {
      const result = state().result;
      if (!result) {
        say("Run Selected or Run All before exporting automatic results.");
        return;
      }
      const label = format.toUpperCase();
      await whileBusy(setBusy, port, async () => {
        say(deferred("Exporting Auto Measurement {format}…", { format: label }));
        try {
          const receipt = await port.gateway.exportAutoMeasurement(
            { recipeName: autoExportRecipeName(port.reportNames()), frameSource: port.facts().frameSourceName, result },
            format,
          );
          dispatch({ type: "exported", receipt });
          say(deferred("{format} exported · {path}", { format: label, path: receipt.path }));
        } catch (error) {
          fail(error);
        }
      });
    },

    async openOutput() {
      const receipt = state().receipt;
      if (!receipt) return;
      try {
        await port.gateway.openAutoMeasurementOutput(receipt.runId);
      } catch (error) {
        fail(error);
      }
    },

    // Transitions the shell and the other panels call.
    tabEntered() {
      const s = state();
      say(
        s.pendingKind !== null
          ? "Drag one Search ROI to create the pending tool."
          : s.selectedToolId !== null
            ? "Run the current setup, or choose Redraw Search ROI to change its search area."
            : "Choose a tool type, then drag its Search ROI to create it.",
      );
    },
    leaveTab() {
      dispatch({ type: "editingCancelled" });
    },
    cancelEditing() {
      dispatch({ type: "editingCancelled" });
      say("Search ROI editing cancelled.");
    },
    sourceChanged() {
      dispatch({ type: "editingCancelled" });
      dispatch({ type: "resultsCleared" });
    },
    resultsInvalidated() {
      dispatch({ type: "resultsCleared" });
    },
    sharedCalibrationCleared() {
      dispatch({ type: "resultsCleared" });
      say("Shared calibration cleared. Auto Measurement will report pixel values until a new calibration is set.");
    },
    // A loaded recipe brings its tools and selection; a new recipe empties them.
    replaceTools(tools: AutoMeasurementTool[], selectedToolId: string | null) {
      dispatch({ type: "toolsReplaced", tools, selectedToolId });
    },
  };
}

export type AutoActions = ReturnType<typeof createAutoActions>;
