// The control that began an operation gets the keyboard focus back when the operation ends.
// Its panel disables it while the operation runs, which drops the page's focus to the body, so
// the focus is given back once the control can take it again; not if the operator has put the
// focus elsewhere meanwhile. A control that left the page (its list drawn anew) is stood in for
// by the one `standIn` finds in its place, if any. An operation whose end asks for another step
// (a started Batch is ended next, an unknown outcome is reconciled) names that step's control when
// it gives the focus back, and the focus goes there instead, brought into view. The focus is
// looked for once the page has drawn what the operation's end changed, never before.

export type FindControl = () => Element | null;

// Call before anything disables the focused control; the answer gives it the focus back, or to the
// control `next` finds.
export function rememberFocus(standIn?: FindControl): (next?: FindControl) => void {
  if (typeof document === "undefined") return () => {};
  const opener = document.activeElement;
  return (next) => {
    if (!(opener instanceof HTMLElement) && !next) return;
    const giveBack = (): boolean => {
      const found = next ? next() : opener instanceof HTMLElement && opener.isConnected ? opener : (standIn?.() ?? null);
      // The named next step may not be drawn yet.
      if (!(found instanceof HTMLElement)) return !next;
      const current = document.activeElement;
      if (current !== null && current !== document.body && current !== found && current !== opener) return true;
      if (found.matches(":disabled")) return false;
      if (current !== found) {
        const moved = Boolean(next) && found !== opener;
        if (moved) found.scrollIntoView({ block: "center", inline: "nearest" });
        found.focus({ preventScroll: moved });
      }
      return true;
    };
    // The state the operation changed last is drawn before the next task.
    setTimeout(() => {
      if (giveBack()) return;
      // The control, or the one standing in for it, is enabled or drawn anew anywhere on the page.
      const observer = new MutationObserver(() => {
        if (giveBack()) stop();
      });
      const stop = () => {
        observer.disconnect();
        document.removeEventListener("focusin", stop);
      };
      observer.observe(document.body, { attributes: true, attributeFilter: ["disabled"], childList: true, subtree: true });
      document.addEventListener("focusin", stop);
    }, 0);
  };
}

const focusable = "button, input, select, textarea, summary, a[href], [tabindex]:not([tabindex='-1'])";
const canTake = (element: Element | null | undefined): element is HTMLElement =>
  element instanceof HTMLElement && element.isConnected && !element.matches(":disabled") && element.getClientRects().length > 0;

// An action that changes its panel at once, without a call: once the panel is drawn anew, the
// control it began from keeps the focus if it still can; where the action disabled or removed it,
// `next`, the control that takes its place, gets it, else the control now in its place in its
// list, else the first control of its panel's section that can take it. Nothing moves when the
// action began elsewhere than from a control (a drag on the stage).
export function settleFocus(next?: FindControl) {
  if (typeof document === "undefined") return;
  const opener = document.activeElement;
  if (!(opener instanceof HTMLElement) || opener === document.body) return;
  const section = opener.closest("section");
  const item = opener.closest("li");
  const list = item?.parentElement ?? null;
  const place = list && item ? [...list.children].indexOf(item) : -1;
  rememberFocus()(() => {
    if (canTake(opener)) return opener;
    const named = next?.();
    if (canTake(named)) return named;
    if (list?.isConnected && place >= 0) {
      const entries = [...list.children];
      const inPlace = (entries[place] ?? entries.at(-1))?.querySelector(focusable);
      if (canTake(inPlace)) return inPlace;
    }
    return [...(section?.querySelectorAll(focusable) ?? [])].find(canTake) ?? null;
  });
}

// The controls an operation may hand the focus on to, found by the name the panel gives them.
export const focusName = (name: string) => ({ "data-focus-name": name });
export function namedControl(name: string): FindControl {
  return () => (typeof document === "undefined" ? null : document.querySelector(`[data-focus-name="${CSS.escape(name)}"]`));
}

// The focus moved on to a control drawn once the page has changed (another tab opened).
export function focusWhenReady(find: FindControl) {
  rememberFocus()(find);
}
