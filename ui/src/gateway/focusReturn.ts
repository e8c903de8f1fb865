// The control that began an operation gets the keyboard focus back when the operation ends.
// Its panel disables it while the operation runs, which drops the page's focus to the body, so
// the focus is given back once the control can take it again; not if the operator has put the
// focus elsewhere meanwhile. A control that left the page (its list drawn anew) is stood in for
// by the one `standIn` finds in its place, if any.

// Call before anything disables the focused control; the answer gives it the focus back.
export function rememberFocus(standIn?: () => Element | null): () => void {
  if (typeof document === "undefined") return () => {};
  const opener = document.activeElement;
  return () => {
    if (!(opener instanceof HTMLElement)) return;
    const giveBack = (): boolean => {
      const target = opener.isConnected ? opener : (standIn?.() ?? null);
      if (!(target instanceof HTMLElement)) return true;
      const current = document.activeElement;
      if (current !== null && current !== document.body && current !== target && current !== opener) return true;
      if (target.matches(":disabled")) return false;
      if (current !== target) target.focus();
      return true;
    };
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
  };
}
