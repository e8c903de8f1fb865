// A button's label: its words with a line-break opportunity (wbr) between each two, so that under
// the style sheet's keep-all a Chinese label wraps between words and never inside one.
import { Fragment } from "react";
import { labelWords } from "./labelWords";

export function Label({ text }: { text: string }) {
  const pieces = labelWords(text);
  if (pieces.length === 1) return <>{text}</>;
  return (
    <>
      {pieces.map((piece, i) => (
        <Fragment key={i}>
          {i > 0 ? <wbr /> : null}
          {piece}
        </Fragment>
      ))}
    </>
  );
}
