// The busy flags that block changing the frame source or a camera control: any analysis,
// library, workflow or batch operation, or a control change still waiting for its outcome.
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
