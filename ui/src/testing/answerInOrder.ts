// A gateway whose every call waits until the test answers it, so a test decides the order in
// which answers arrive. Unanswered calls are listed by command name.
export interface PendingCall {
  command: string;
  args: unknown[];
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

export function createAnsweringGateway<G extends object>() {
  const calls: PendingCall[] = [];
  const all: PendingCall[] = [];
  const gateway = new Proxy({} as G, {
    get: (_target, property) => {
      if (typeof property !== "string" || property === "then") return undefined;
      return (...args: unknown[]) =>
        new Promise((resolve, reject) => {
          const call = { command: property, args, resolve, reject };
          calls.push(call);
          all.push(call);
        });
    },
  });
  return {
    gateway,
    all,
    pending: () => calls.map((c) => c.command),
    take(command: string): PendingCall {
      const index = calls.findIndex((c) => c.command === command);
      if (index < 0) throw new Error(`no pending ${command}; pending: ${calls.map((c) => c.command).join(", ")}`);
      return calls.splice(index, 1)[0];
    },
  };
}

// Lets every promise chain that is ready run before the test goes on.
export const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export function storeOf<S, A>(reducer: (s: S, a: A) => S, initial: S) {
  let current = initial;
  return {
    getState: () => current,
    dispatch: (action: A) => {
      current = reducer(current, action);
    },
  };
}
