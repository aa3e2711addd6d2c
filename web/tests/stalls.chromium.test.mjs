// The page's own files on a link that never answers, in Chromium.
import { stall_tests } from './support/page_suite.mjs';

stall_tests('chromium');
