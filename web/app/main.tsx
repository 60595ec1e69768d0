// The page's script: mounts the editor into the start page's empty "root" element.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../styles.css';
import { installUndoHistory } from '../editing/undoHistory';
import { Root } from './Root';

installUndoHistory(window);

const rootElement = document.getElementById('root');
if (rootElement) {
  createRoot(rootElement).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
}
