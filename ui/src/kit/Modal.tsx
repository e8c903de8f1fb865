// The modal frame of the confirmations: it opens as a modal dialog when it appears (or with the open
// attribute where modal opening is missing); Escape cancels; the first button takes the focus.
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
    if (typeof dialog.showModal === "function") {
      if (!dialog.open) dialog.showModal();
    } else {
      dialog.setAttribute("open", "");
    }
    dialog.querySelector("button")?.focus();
    return () => {
      if (dialog.open) dialog.close();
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
