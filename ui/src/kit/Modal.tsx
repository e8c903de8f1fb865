// The modal frame of the confirmations: it opens as a modal dialog when it appears (or with the open
// attribute where modal opening is missing); Escape cancels; the first button takes the focus, and
// the control that asked the question takes it back when the dialog goes.
import { useEffect, useRef, type ReactNode } from "react";

interface ModalProps {
  labelledBy: string;
  describedBy?: string;
  onCancel: () => void;
  children: ReactNode;
}

export function Modal({ labelledBy, describedBy, onCancel, children }: ModalProps) {
  const ref = useRef<HTMLDialogElement | null>(null);
  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return undefined;
    const opener = document.activeElement;
    if (typeof dialog.showModal === "function") {
      if (!dialog.open) dialog.showModal();
    } else {
      dialog.setAttribute("open", "");
    }
    dialog.querySelector("button")?.focus();
    return () => {
      if (dialog.open) dialog.close();
      // The dialog leaves the page with its focused button, which drops the focus to the body;
      // not every web view gives it back on closing. Whatever the answer starts next (a file
      // chooser) then remembers the control the operator began with, not the body.
      const current = document.activeElement;
      const lost = current === null || current === document.body || !current.isConnected;
      if (lost && opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, []);
  return (
    <dialog
      ref={ref}
      className="orientation-confirmation"
      aria-labelledby={labelledBy}
      aria-describedby={describedBy}
      onCancel={(event) => {
        event.preventDefault();
        onCancel();
      }}
      onKeyDown={(event) => {
        if (event.key === "Escape") {
          event.preventDefault();
          onCancel();
        }
      }}
    >
      {children}
    </dialog>
  );
}
