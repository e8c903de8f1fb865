// A gateway whose every command waits until the test answers it, in any order the test chooses:
// the real gateway's argument mapping over an invoke that records each call.
import { createCommandGateway } from "../gateway/commandGateway";

export interface PendingCall {
  command: string;
  args: Record<string, unknown>;
  answered: boolean;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

export function createGatewayDouble() {
  const calls: PendingCall[] = [];
  const gateway = createCommandGateway(
    (command, args) =>
      new Promise((resolve, reject) => {
        const call: PendingCall = {
          command,
          args,
          answered: false,
          resolve: (value) => {
            call.answered = true;
            resolve(value);
          },
          reject: (error) => {
            call.answered = true;
            reject(error);
          },
        };
        calls.push(call);
      }),
  );
  const waiting = (command?: string) => calls.filter((c) => !c.answered && (command === undefined || c.command === command));
  return {
    gateway,
    calls,
    waiting,
    // The oldest unanswered call of the command.
    take(command: string): PendingCall {
      const call = waiting(command)[0];
      if (!call) throw new Error(`no call of ${command} is waiting (calls: ${calls.map((c) => c.command).join(", ")})`);
      return call;
    },
    sent: (command: string) => calls.filter((c) => c.command === command),
  };
}

// Lets every answer given so far run through the actions that await it.
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i += 1) await new Promise((r) => setTimeout(r, 0));
}
