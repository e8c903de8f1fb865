// How the page reads while the program behind it does not answer: what it last answered is no
// longer the state of things, and nothing that needs it can start. The shell keeps that one state
// (`coreAnswering`); the boards, the workflow sections, the run station and the stage read it
// through these rules, so that no view reads as live or ready then.
import { coreNotAnsweringMessage } from "../gateway/invokeCommand";
import type { DeferredMessage } from "../i18n/messages";
import type { WorkflowStep } from "./WorkflowStatusSection";

export const notAnsweringCard = { state: "failed", label: "NOT ANSWERING", message: coreNotAnsweringMessage } as const;

// A board's headline says so; its figures stay as last known.
export function boardWhileNotAnswering<B extends { state: string; resultLabel: DeferredMessage; message: DeferredMessage }>(
  board: B,
  answering: boolean,
): B {
  if (answering) return board;
  return { ...board, state: notAnsweringCard.state, resultLabel: notAnsweringCard.label, message: notAnsweringCard.message } as B;
}

// A workflow section's badge says so, and a step that read as live or ready waits: the frame is
// stopped, and what was ready to run cannot run yet. Steps done stay done.
export function stepsWhileNotAnswering(steps: readonly WorkflowStep[], answering: boolean): WorkflowStep[] {
  if (answering) return [...steps];
  return steps.map((step) =>
    step.statusLabel === "LIVE"
      ? { ...step, statusLabel: "STOPPED", state: "warning" }
      : step.state === "ready"
        ? { ...step, statusLabel: "PENDING", state: "pending" }
        : step,
  );
}

export const workflowLabelWhileNotAnswering = (label: string, answering: boolean) => (answering ? label : notAnsweringCard.label);
