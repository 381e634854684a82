import { createRoot } from 'react-dom/client';
// The bridge installs the page's event and channel receivers as the page loads.
import './bridge';
import { App } from './app/App';
import './app/app.css';

const root = document.getElementById('root');
if (root) createRoot(root).render(<App />);
