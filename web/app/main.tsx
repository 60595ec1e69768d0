import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../styles.css';

function App(): React.JSX.Element {
  return <div className="min-h-screen bg-gray-900 text-gray-100">Quorvel</div>;
}

const rootElement = document.getElementById('root');
if (rootElement) {
  createRoot(rootElement).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
