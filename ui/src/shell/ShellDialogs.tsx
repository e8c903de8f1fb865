// The confirmations the shell may hold open: replacing an unsaved setup, and a camera control
// that changes the image.
import { isOrientationControl } from "../camera/cameraRules";
import type { CameraHook } from "../camera/useCamera";
import { OrientationConfirmationDialog } from "../kit/OrientationConfirmationDialog";
import { ReplaceConfigurationDialog } from "../kit/ReplaceConfigurationDialog";
import type { WorkspaceDocuments } from "./workspaceDocuments";

export function ShellDialogs({ documents, camera }: { documents: WorkspaceDocuments; camera: CameraHook }) {
  return (
    <>
      {documents.replaceDialog ? <ReplaceConfigurationDialog {...documents.replaceDialog} /> : null}
      {camera.state.awaitingConfirmation ? (
        <OrientationConfirmationDialog
          form={isOrientationControl(camera.state.awaitingConfirmation.id) ? "orientation" : "control"}
          onCancel={() => camera.actions.askConfirmation(null)}
          onConfirm={() => {
            const control = camera.state.awaitingConfirmation;
            camera.actions.askConfirmation(null);
            if (control) void camera.actions.applyControl(control);
          }}
        />
      ) : null}
    </>
  );
}
