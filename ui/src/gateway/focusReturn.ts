// The control that opened a native dialog gets the keyboard focus back when its operation ends.
// Its panel disables it while the operation runs, which drops the page's focus to the body, so
// the focus is given back once the control can take it again; not if it left the page, nor if
// the operator has put the focus elsewhere meanwhile.

// Call before anything disables the focused control; the answer gives it the focus back.
export function rememberFocus(): () => void {
  if (typeof document === "undefined") return () => {};
  const opener = document.activeElement;
  return () => {
    if (!(opener instanceof HTMLElement)) return;
    const giveBack = (): boolean => {
      const current = document.activeElement;
      if (!opener.isConnected || (current !== null && current !== document.body && current !== opener)) return true;
      if (opener.matches(":disabled")) return false;
      if (current !== opener) opener.focus();
      return true;
    };
    if (giveBack()) return;
    const observer = new MutationObserver(() => {
      if (giveBack()) stop();
    });
    const stop = () => {
      observer.disconnect();
      document.removeEventListener("focusin", stop);
    };
    observer.observe(opener, { attributes: true, attributeFilter: ["disabled"] });
    document.addEventListener("focusin", stop);
  };
}
