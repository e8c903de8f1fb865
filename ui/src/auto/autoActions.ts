// What the auto measure tab does, composed from its modules (the tools, measuring and export, the
// shell's transitions) and the edits of the selected tool: tools with exactly one Search ROI
// each, runs of one or all tools, edge preview, repeatability and export. An answer that arrives
// after the workspace changed is dropped; a failure keeps the result, preview and receipt shown
// before it.
import type {
  AutoMeasurementExportFormat,
  AutoMeasurementTolerance,
  AutoMeasurementTool,
  CalibrationInfo,
  Roi,
} from "../gateway/records";
import type { PanelStore } from "../kit/panelStore";
import type { ShellPort } from "../kit/shellPort";
import type { AutoAction, AutoState } from "./autoState";
import {
  changeDirection,
  changeEvaluationMode,
  changeKind,
  changePolarity,
  changeTolerance,
  changeToleranceUnit,
  renameTool,
  setEdgeNumber,
  type EdgeNumberKey,
  type ToleranceSlot,
} from "./autoTools";
import {
  applySearchRoiCoordinates,
  applySearchRoiRect,
  beginRedraw,
  cancelAdd,
  cancelRedraw,
  deleteAllTools,
  deleteTool,
  replaceTools,
  selectTool,
  startAdd,
} from "./autoToolActions";
import { exportAutoResult, openAutoOutput, previewEdges, runAutoTools, testRepeatability } from "./autoMeasureActions";
import {
  cancelEditing,
  leaveTab,
  resultsInvalidated,
  sharedCalibrationCleared,
  sourceChanged,
  tabEntered,
} from "./autoTransitions";
import { createAutoContext } from "./autoContext";

export type AutoStore = PanelStore<AutoState, AutoAction>;

export interface AutoLinks {
  // The shared calibration of manual measurement, sent with every run.
  calibration: () => CalibrationInfo | null;
}

export function createAutoActions(port: ShellPort, store: AutoStore, links: AutoLinks) {
  const ctx = createAutoContext(port, store, links);
  return {
    startAdd: (kind: string) => startAdd(ctx, kind),
    cancelAdd: () => cancelAdd(ctx),
    // A dragged or typed rectangle: it creates the pending tool, replaces the redrawn Search ROI,
    // or tells the operator what to choose first.
    applySearchRoiRect: (rect: Roi) => applySearchRoiRect(ctx, rect),
    applySearchRoiCoordinates: (rect: Roi) => applySearchRoiCoordinates(ctx, rect),
    selectTool: (toolId: string) => selectTool(ctx, toolId),
    beginRedraw: () => beginRedraw(ctx),
    cancelRedraw: () => cancelRedraw(ctx),
    rename: (name: string) => ctx.edit((t) => renameTool(t, name)),
    changeKind: (kind: string) => ctx.edit((t) => changeKind(t, kind)),
    setEnabled: (enabled: boolean) => ctx.edit((t) => ({ ...t, enabled })),
    changeDirection: (direction: string) => ctx.edit((t) => changeDirection(t, direction)),
    changePolarity: (polarity: string) => ctx.edit((t) => changePolarity(t, polarity)),
    setEdgeNumber: (key: EdgeNumberKey, value: number) => ctx.edit((t) => setEdgeNumber(t, key, value)),
    setSmoothing: (enabled: boolean) => ctx.edit((t) => ({ ...t, edgeSettings: { ...t.edgeSettings, smoothingEnabled: enabled } })),
    changeEvaluationMode: (mode: string) => ctx.edit((t) => changeEvaluationMode(t, mode)),
    changeTolerance: (slot: ToleranceSlot, changes: Partial<AutoMeasurementTolerance>) => ctx.edit((t) => changeTolerance(t, slot, changes)),
    changeToleranceUnit: (slot: ToleranceSlot, unit: string) => ctx.edit((t) => changeToleranceUnit(t, slot, unit)),
    deleteTool: () => deleteTool(ctx),
    deleteAllTools: () => deleteAllTools(ctx),
    run: (all: boolean) => runAutoTools(ctx, all),
    previewEdges: () => previewEdges(ctx),
    testRepeatability: () => testRepeatability(ctx),
    exportResult: (format: AutoMeasurementExportFormat) => exportAutoResult(ctx, format),
    openOutput: () => openAutoOutput(ctx),
    // Transitions the shell and the other panels call.
    tabEntered: () => tabEntered(ctx),
    leaveTab: () => leaveTab(ctx),
    cancelEditing: () => cancelEditing(ctx),
    sourceChanged: () => sourceChanged(ctx),
    resultsInvalidated: () => resultsInvalidated(ctx),
    sharedCalibrationCleared: () => sharedCalibrationCleared(ctx),
    // A loaded recipe brings its tools and selection; a new recipe empties them.
    replaceTools: (tools: AutoMeasurementTool[], selectedToolId: string | null) => replaceTools(ctx, tools, selectedToolId),
  };
}

export type AutoActions = ReturnType<typeof createAutoActions>;
