// The page footer: the Kopimi link at the left, the desktop download and the product's site at
// the right. Every link opens in a new browsing context without an opener or a referrer.

import type React from 'react';
import { FOOTER_LINKS } from './header';
import { staticFileUrl } from './pageFiles';

const LINK = 'inline-flex items-center gap-1 text-orange-400 hover:text-orange-300';
const OUTSIDE = { target: '_blank', rel: 'noopener noreferrer' } as const;

export function PageFooter(): React.JSX.Element {
  return (
    <footer className="mt-8 border-t border-gray-700 bg-gray-800 px-4 py-3 md:px-6 md:py-4">
      <div className="mx-auto flex max-w-6xl flex-wrap items-center justify-between gap-4 text-sm text-[#a3a3a3]">
        <a data-testid="footer-kopimi" href={FOOTER_LINKS.kopimi} {...OUTSIDE} className={LINK}>
          <img src={staticFileUrl('jolly-roger.svg')} alt="" className="size-4" />
          Kopimi
        </a>
        <div className="flex items-center gap-4">
          <a data-testid="footer-download" href={FOOTER_LINKS.download} {...OUTSIDE} className={LINK}>
            <svg aria-hidden="true" width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round">
              <path d="M12 3v12M7 10l5 5 5-5M5 21h14" />
            </svg>
            Desktop app
          </a>
          <a data-testid="footer-site" href={FOOTER_LINKS.site} {...OUTSIDE} className={LINK}>
            <svg aria-hidden="true" width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round">
              <path d="M14 3h7v7M21 3l-9 9M19 14v5a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2h5" />
            </svg>
            Site
          </a>
        </div>
      </div>
    </footer>
  );
}
