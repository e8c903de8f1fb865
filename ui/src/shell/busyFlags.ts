// The busy flags that block changing the frame source or a camera control: any analysis,
// library, workflow or batch operation, or a control change still waiting for its outcome; and
// what the page may take as current of the preview.
export interface BusyInputs {
  inspectionBusy: boolean;
  manualBusy: boolean;
  autoBusy: boolean;
  workflowBusy: boolean;
  batchBusy: boolean;
  libraryBusy: boolean;
  controlBeingApplied: boolean;
}

export function sourceOperationBusy(b: BusyInputs): boolean {
  return b.inspectionBusy || b.manualBusy || b.autoBusy || b.workflowBusy || b.batchBusy || b.libraryBusy || b.controlBeingApplied;
}

// The preview is live while it runs and the program behind the page answers; the frame on screen
// is current once one has come since it resumed. While the program does not answer it is only
// the last frame it sent, so nothing that works on the current frame can start.
export function previewNow(previewRunning: boolean, resumedFrameAvailable: boolean, coreAnswering: boolean) {
  const live = previewRunning && coreAnswering;
  return { live, currentFrameReady: live && resumedFrameAvailable };
}
