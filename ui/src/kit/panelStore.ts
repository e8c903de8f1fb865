// A panel's state as a reducer whose current value async actions can read at any time: an answer
// that arrives after the user changed something must see that change, not the last render's.
import { useRef, useState } from "react";

export interface PanelStore<S, A> {
  getState: () => S;
  dispatch: (action: A) => void;
}

export function createPanelStore<S, A>(
  reducer: (state: S, action: A) => S,
  initial: S,
  onChange: (state: S) => void = () => {},
): PanelStore<S, A> {
  let current = initial;
  return {
    getState: () => current,
    dispatch: (action) => {
      const next = reducer(current, action);
      if (next === current) return;
      current = next;
      onChange(current);
    },
  };
}

export function usePanelStore<S, A>(reducer: (state: S, action: A) => S, initial: () => S): [S, PanelStore<S, A>] {
  const storeRef = useRef<PanelStore<S, A> | null>(null);
  const [state, setState] = useState<S>(() => {
    const first = initial();
    storeRef.current = createPanelStore(reducer, first, (next) => setState(next));
    return first;
  });
  return [state, storeRef.current as PanelStore<S, A>];
}
