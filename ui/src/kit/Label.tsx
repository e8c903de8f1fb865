// A button's label: its words with a line-break opportunity (wbr) between each two, so that under
// the style sheet's keep-all a Chinese label wraps between words and never inside one. The words
// stay in one inline element: in a flex button each bare text between the breaks would be a flex
// item of its own, and the accessible name would read them apart ("用户 手册").
import { Fragment } from "react";
import { labelWords } from "./labelWords";

export function Label({ text }: { text: string }) {
  const pieces = labelWords(text);
  if (pieces.length === 1) return <>{text}</>;
  return (
    <span>
      {pieces.map((piece, i) => (
        <Fragment key={i}>
          {i > 0 ? <wbr /> : null}
          {piece}
        </Fragment>
      ))}
    </span>
  );
}
