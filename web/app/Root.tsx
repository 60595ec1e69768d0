import type React from 'react';
import { CardEditorApp } from './CardEditorApp';

/** The view mounted into the start page's "root" element. */
export function Root(): React.JSX.Element {
  return <CardEditorApp />;
}
